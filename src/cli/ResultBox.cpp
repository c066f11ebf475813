// The text of cfgcodecw.exe's result box (ResultBox.h).
#include "ResultBox.h"

#include <cstddef>

namespace cfgcodec {

namespace {

// A message box grows with its text and no taller than the screen: past
// this many lines the rest would be cut off unseen.
constexpr std::size_t kMostLines = 30;

}  // namespace

std::optional<std::string> ResultBoxText(const std::string& printed, int status) {
  if (printed.empty()) {
    if (status == 0) return std::nullopt;
    return "cfgcodec ended with exit status " + std::to_string(status) + " and printed nothing.";
  }
  std::size_t lines = 0;
  std::size_t cut = std::string::npos;
  for (std::size_t at = 0; at < printed.size(); ++at) {
    if (printed[at] != '\n') continue;
    if (++lines == kMostLines) cut = at + 1;
  }
  if (!printed.ends_with('\n')) ++lines;
  // The last line end would show as an empty line at the bottom of the box.
  if (cut == std::string::npos || cut == printed.size())
    return printed.ends_with('\n') ? printed.substr(0, printed.size() - 1) : printed;
  return printed.substr(0, cut) + "... and " + std::to_string(lines - kMostLines) +
         " more lines: run cfgcodec.exe in a terminal to see them all.";
}

}  // namespace cfgcodec
