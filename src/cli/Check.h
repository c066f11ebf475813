// The check subcommand: what one file is, without writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/FileIo.h"

namespace cfgcodec {

enum class CheckVerdict { ChecksumOk, ChecksumMismatch, HeaderTruncated, NotEncoded };

struct CheckOutcome {
  std::optional<CheckVerdict> verdict;  // set when the file could be read
  std::optional<CliFailure> failure;    // set when it could not
  std::optional<std::uint64_t> size;    // the file's size, once it was opened (not for standard input)
  bool sound() const { return verdict == CheckVerdict::ChecksumOk; }
};

// Checks the file at `path`, or `dataIn` to its end when the path is "-".
CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn);

// Checks a file already opened as `input` (`opened` its opening's result);
// `path` names it in a failure.
CheckOutcome CheckOpenedFile(const CodecResult& opened, InputFile& input, const std::string& path);

// "encoded, checksum ok" and its siblings, as printed after "FILE: ".
const char* DescribeVerdict(CheckVerdict verdict);

}  // namespace cfgcodec
