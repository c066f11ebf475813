// Reading --files-from's list (see FileList.h). The list is read whole before
// anything is done: the batch's plan needs every name to refuse outputs two
// files would fight over.
#include "FileList.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

void FileListSplitter::Feed(std::string_view piece) {
  const char separator = nulSeparated_ ? '\0' : '\n';
  // A line's name may carry the CR of a CR LF line end until the LF comes.
  const std::size_t most = nulSeparated_ ? longest_ : longest_ + 1;
  while (!piece.empty() && !overlong_) {
    const std::size_t end = piece.find(separator);
    const std::string_view part = piece.substr(0, end);
    if (name_.size() + part.size() > most) {
      overlong_ = entries_ + 1;
      std::string().swap(name_);
      return;
    }
    name_.append(part);
    if (end == std::string_view::npos) return;
    EndName();
    piece.remove_prefix(end + 1);
  }
}

void FileListSplitter::Finish() {
  if (!overlong_ && !name_.empty()) EndName();
}

void FileListSplitter::EndName() {
  ++entries_;
  if (!nulSeparated_ && !name_.empty() && name_.back() == '\r') name_.pop_back();
  if (name_.size() > longest_) {
    overlong_ = entries_;
    std::string().swap(name_);
    return;
  }
  if (!name_.empty()) names_.push_back(std::move(name_));
  name_.clear();
}

namespace {

constexpr std::size_t kPieceSize = 65536;

std::string ListError(const char* what, int error) {
  return std::string(what) + " the list of files: " + std::generic_category().message(error);
}

bool ReadStream(Stream stream, FileListSplitter& splitter, int& error) {
  std::string buffer(kPieceSize, '\0');
  for (;;) {
    std::size_t got = 0;
    if (const CodecResult r = ReadFromStream(stream, buffer.data(), buffer.size(), got); !r.ok()) {
      error = r.systemError;
      return false;
    }
    splitter.Feed(std::string_view(buffer).substr(0, got));
    if (got < buffer.size() || splitter.overlongEntry()) return true;
  }
}

}  // namespace

std::optional<std::string> ReadFileList(const std::string& source, bool nulSeparated, Stream standardInput,
                                        std::vector<std::string>& names) {
  FileListSplitter splitter(nulSeparated, platform::LongestPath());
  if (source == "-") {
    if (int error = 0; !ReadStream(standardInput, splitter, error))
      return "cannot read the list of files: " + platform::SystemErrorText(error);
  } else {
    errno = 0;
    std::ifstream file(platform::PathFromNarrow(source), std::ios::binary);
    if (!file) return ListError("cannot open", errno);
    std::string buffer(kPieceSize, '\0');
    while (!splitter.overlongEntry() && file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())).gcount() > 0)
      splitter.Feed(std::string_view(buffer).substr(0, static_cast<std::size_t>(file.gcount())));
    if (file.bad()) return ListError("cannot read", errno);
  }
  splitter.Finish();
  if (const std::optional<std::uint64_t> entry = splitter.overlongEntry())
    return std::string(nulSeparated ? "name " : "line ") + std::to_string(*entry) +
           " of the list of files is longer than the longest path, " + std::to_string(platform::LongestPath()) +
           " bytes";
  names = splitter.TakeNames();
  return std::nullopt;
}

}  // namespace cfgcodec
