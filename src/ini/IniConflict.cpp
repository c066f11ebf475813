// Marker lines found in a text as it streams by.
#include "cfgcodec/ini/IniConflict.h"

namespace cfgcodec {

namespace {

constexpr std::size_t kMarkerRun = 7;
// The run and the byte after it are all a line's start can tell.
constexpr std::size_t kHeadLength = kMarkerRun + 1;

}  // namespace

bool IsConflictMarkerLine(std::string_view line) {
  if (line.size() < kMarkerRun) return false;
  const char mark = line[0];
  if (mark != '<' && mark != '=' && mark != '|' && mark != '>') return false;
  for (std::size_t i = 1; i < kMarkerRun; ++i)
    if (line[i] != mark) return false;
  if (mark == '=') return true;
  return line.size() == kMarkerRun || line[kMarkerRun] == ' ';
}

void ConflictMarkerWatch::Feed(std::string_view piece) {
  for (const char c : piece) {
    if (c == '\n' || c == '\r') {
      // A CRLF ends one line: its LF finds an empty, undecided head.
      EndLine();
      continue;
    }
    if (decided_) continue;
    head_ += c;
    if (head_.size() == kHeadLength) {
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
