// Reading --files-from's list (see FileList.h). The list is read whole before
// anything is done: the batch's plan needs every name to refuse outputs two
// files would fight over.
#include "FileList.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

// Cuts the text at each separator in turn. With line ends, "a\r\n\nb" gives "a" and "b": the piece
// between the two line ends is empty and is skipped.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated) {
  const char separator = nulSeparated ? '\0' : '\n';
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    // Comes before the empty check, so a line holding just a CR is skipped too. In a NUL-separated
    // list a CR stays part of the name.
    if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
    // After an unterminated last name this is one past the text's size, which ends the loop.
    start = end + 1;
  }
  return names;
}

namespace {

// A count short of the buffer is taken as the end, so 65536 bytes exactly need a second read that
// adds nothing.
bool ReadStream(Stream stream, std::string& text) {
  char buffer[65536];
  for (;;) {
    const std::int64_t got = platform::ReadFully(static_cast<int>(stream.native()), buffer, sizeof buffer);
    if (got < 0) return false;
    text.append(buffer, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < sizeof buffer) return true;
  }
}

}  // namespace

std::optional<std::string> ReadFileList(const std::string& source, bool nulSeparated, Stream standardInput,
                                        std::vector<std::string>& names) {
  std::string text;
  if (source == "-") {
    if (!ReadStream(standardInput, text))
      return "cannot read the list of files: " + platform::SystemErrorText(platform::LastSystemError());
  } else {
    // Cleared so that a failed open does not report an error left by an earlier call.
    errno = 0;
    std::ifstream file(platform::PathFromNarrow(source), std::ios::binary);
    if (!file) return "cannot open the list of files: " + std::generic_category().message(errno);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return "cannot read the list of files: " + std::generic_category().message(errno);
  }
  // Reached only after a complete read, so a failure leaves the caller's names untouched.
  names = SplitFileList(text, nulSeparated);
  return std::nullopt;
}

}  // namespace cfgcodec
