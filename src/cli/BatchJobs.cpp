// The plan's files in little memory (see BatchJobs.h).
#include "BatchJobs.h"

#include <algorithm>
#include <cstring>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

// Names go in blocks of this size; a longer one gets a block of its own.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

std::string_view JobList::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > blockSize_ - blockUsed_) {
    blockSize_ = std::max(kBlockSize, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
    blockUsed_ = 0;
  }
  char* at = blocks_.back().get() + blockUsed_;
  std::memcpy(at, text.data(), text.size());
  blockUsed_ += text.size();
  return {at, text.size()};
}

void JobList::Add(std::string_view input, std::uint32_t relAt, std::uint32_t root, bool link) {
  // Split where the file's own name starts, or later where its relative path
  // starts inside the name, so that a folder part always holds that start.
  const std::size_t split =
      std::max<std::size_t>(platform::FolderPart(input).size(), std::min<std::size_t>(relAt, input.size()));
  const std::string_view prefix = input.substr(0, split);
  if (folders_.empty() || folders_.back().prefix != prefix || folders_.back().relAt != relAt ||
      folders_.back().root != root)
    folders_.push_back({Keep(prefix), relAt, root});
  const std::string_view name = Keep(input.substr(split));
  files_.push_back({name.data(), static_cast<std::uint32_t>(name.size()),
                    static_cast<std::uint32_t>((folders_.size() - 1) << 1) | (link ? 1u : 0u)});
}

Job JobList::operator[](std::size_t i) const {
  const File& file = files_[i];
  const Folder& folder = folders_[file.folderAndLink >> 1];
  Job job{{}, {}, folder.root, folder.relAt, (file.folderAndLink & 1) != 0};
  job.input.reserve(folder.prefix.size() + file.size);
  job.input.append(folder.prefix).append(std::string_view(file.name, file.size));
  job.output =
      outputDir_ ? platform::JoinPath(*outputDir_, std::string_view(job.input).substr(job.relAt)) : job.input;
  return job;
}

}  // namespace cfgcodec
