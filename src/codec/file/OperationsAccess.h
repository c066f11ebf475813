// The file layer's own way into the types of its operations' face
// (cfgcodec/file/Operations.h), which keep the layer's internals behind them.
#pragma once

#include "FileIo.h"
#include "cfgcodec/file/Operations.h"
#include "ReplacingFile.h"
#include "TextStream.h"

namespace cfgcodec {

struct OperationsAccess {
  static InputFile& File(OpenedInput& input) { return *input.file_; }
  static const InputRoot& Root(const WalkedFolder& folder) { return *folder.root_; }
  static std::unique_ptr<ReplacingFile>& File(PendingOutput& pending) { return pending.file_; }
  static TextOutputFile& File(TextOutput& output) { return *output.file_; }
  static void SetPrepared(PendingOutput& pending, std::uint64_t inputSize, bool prepared) {
    pending.inputSize_ = inputSize;
    pending.prepared_ = prepared;
  }
};

}  // namespace cfgcodec
