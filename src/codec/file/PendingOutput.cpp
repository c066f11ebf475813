// PendingOutput and PrepareFile: an output written completely but put in
// place later, for a batch that commits many files together; and the folder
// flush that follows their commits.
#include "cfgcodec/file/OutputFile.h"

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

CodecResult PrepareFile(Direction direction, InputFile& input, const char* outputPath, std::uint32_t key,
                        Durability durability, PendingOutput& pending) {
  pending.file_ = std::make_unique<ReplacingFile>();
  pending.inputSize_ = input.size;
  const CodecResult r = WriteDescriptorToFile(direction, input.handle.get(), outputPath, key, input.size,
                                              input.permissions, OutputRole::NamedOutput, durability,
                                              *pending.file_);
  input.handle.close();  // fully read, before any commit (see CommitOutput())
  return r;
}

CodecResult FlushFolder(const std::string& folder) {
  if (FlushFolderEntries(folder)) return {};
  return {CodecStatus::WriteFailed, LastSystemError()};
}

}  // namespace cfgcodec
