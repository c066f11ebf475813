// Marker lines found in a text as it streams by.
#include "cfgcodec/ini/IniConflict.h"

#include <cstring>

namespace cfgcodec {

namespace {

constexpr std::size_t kMarkerRun = 7;
// The run and the byte after it are all a line's start can tell.
constexpr std::size_t kHeadLength = kMarkerRun + 1;

bool IsMarkerCharacter(char c) { return c == '<' || c == '=' || c == '|' || c == '>'; }

}  // namespace

bool IsConflictMarkerLine(std::string_view line) {
  if (line.size() < kMarkerRun) return false;
  const char mark = line[0];
  if (!IsMarkerCharacter(mark)) return false;
  for (std::size_t i = 1; i < kMarkerRun; ++i)
    if (line[i] != mark) return false;
  if (mark == '=') return true;
  return line.size() == kMarkerRun || line[kMarkerRun] == ' ';
}

void ConflictMarkerWatch::Feed(std::string_view piece) {
  std::size_t at = 0;
  while (at < piece.size()) {
    if (decided_) {
      // The rest of a decided line is skipped at memchr's pace: check reads
      // every byte of every file through here.
      const std::string_view rest = piece.substr(at);
      const auto* lineFeed = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
      const std::size_t beforeFeed = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - rest.data()) : rest.size();
      const auto* carriageReturn = static_cast<const char*>(std::memchr(rest.data(), '\r', beforeFeed));
      const std::size_t end =
          carriageReturn != nullptr ? static_cast<std::size_t>(carriageReturn - rest.data()) : beforeFeed;
      if (end == rest.size()) return;  // the line goes on in the next piece
      at += end + 1;
      EndLine();
      continue;
    }
    const char c = piece[at++];
    if (c == '\n' || c == '\r') {
      // A CRLF ends one line: its LF finds an empty, undecided head.
      EndLine();
      continue;
    }
    head_ += c;
    // A line is decided at its first byte that a marker could not hold.
    if (head_.size() == kHeadLength || !IsMarkerCharacter(head_.front()) || c != head_.front()) {
      found_ = found_ || IsConflictMarkerLine(head_);
      decided_ = true;
    }
  }
}

void ConflictMarkerWatch::Finish() { EndLine(); }

void ConflictMarkerWatch::EndLine() {
  if (!decided_) found_ = found_ || IsConflictMarkerLine(head_);
  head_.clear();
  decided_ = false;
}

}  // namespace cfgcodec
