// PendingOutput and PrepareOutput: an output written completely but put in
// place later; and CommitGroup, which puts a group of them in place together
// and flushes each folder that got new names once.
#include <algorithm>
#include <vector>

#include "OperationsAccess.h"
#include "OutputFile.h"

namespace cfgcodec {

PendingOutput::PendingOutput() = default;
PendingOutput::PendingOutput(PendingOutput&&) noexcept = default;
PendingOutput& PendingOutput::operator=(PendingOutput&&) noexcept = default;
PendingOutput::~PendingOutput() = default;

void PendingOutput::StartFlush() {
  if (file_) file_->StartFlush();
}

CodecResult PendingOutput::FlushData() {
  if (file_ && file_->FlushData()) return {};
  return {CodecStatus::WriteFailed, file_ ? file_->error() : 0};
}

CodecResult PendingOutput::Publish() {
  if (file_ && file_->Publish()) return {};
  return file_ ? CommitFailure(*file_) : CodecResult{CodecStatus::WriteFailed, 0};
}

std::string PendingOutput::FolderToFlush() const { return file_ ? file_->folderToFlush() : std::string(); }

namespace {

// A request's output of `input`: a new output shows no more than its input,
// so it gets the input's permission bits, as cp gives a copy.
DescriptorOutput DescriptorOutputOf(const OutputRequest& request, const InputFile& input) {
  return {.direction = request.direction,
          .outputPath = request.outputPath,
          .key = request.key,
          .length = input.size,
          .newFileMode = input.permissions,
          .role = OutputRole::NamedOutput,
          .durability = request.durability};
}

}  // namespace

CodecResult PrepareOutput(const OutputRequest& request, OpenedInput& opened, PendingOutput& pending) {
  InputFile& input = OperationsAccess::File(opened);
  std::unique_ptr<ReplacingFile>& file = OperationsAccess::File(pending);
  file = std::make_unique<ReplacingFile>();
  OperationsAccess::SetPrepared(pending, input.size, false);
  const CodecResult r = WriteDescriptorToFile(input.handle.get(), DescriptorOutputOf(request, input), *file);
  input.handle.close();  // fully read, before any commit (see CommitOutput())
  if (!r.ok()) return r;
  OperationsAccess::SetPrepared(pending, input.size, true);
  pending.StartFlush();
  return r;
}

CodecResult TransformToNewFile(const OutputRequest& request, OpenedInput& opened) {
  InputFile& input = OperationsAccess::File(opened);
  ReplacingFile replacing;
  CodecResult r = WriteDescriptorToFile(input.handle.get(), DescriptorOutputOf(request, input), replacing);
  if (!r.ok()) return r;
  replacing.Expect({});  // nothing stands at the name
  return CommitOutput(replacing, &input.handle);
}

namespace {

CodecResult FlushFolder(const std::string& folder) {
  if (FlushFolderEntries(folder)) return {};
  return {CodecStatus::WriteFailed, LastSystemError(), folder};
}

}  // namespace

void CommitGroup(std::span<PendingOutput> outputs, const GroupCommit& commit) {
  commit.flush(outputs.size(), [&](std::size_t i) {
    if (!outputs[i].prepared()) return;
    if (const CodecResult r = outputs[i].FlushData(); !r.ok()) {
      OperationsAccess::SetPrepared(outputs[i], outputs[i].inputSize(), false);
      commit.outputDone(i, r);
    }
  });
  commit.publish(outputs.size(), [&](std::size_t i) {
    if (!outputs[i].prepared()) return;
    const CodecResult r = outputs[i].Publish();
    if (!r.ok()) OperationsAccess::SetPrepared(outputs[i], outputs[i].inputSize(), false);
    commit.outputDone(i, r);
  });
  std::vector<std::string> folders;
  for (const PendingOutput& output : outputs)
    if (output.prepared() && !output.FolderToFlush().empty()) folders.push_back(output.FolderToFlush());
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  commit.publish(folders.size(), [&](std::size_t i) {
    if (const CodecResult r = FlushFolder(folders[i]); !r.ok()) commit.folderFailed(r);
  });
}

}  // namespace cfgcodec
