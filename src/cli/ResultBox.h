// cfgcodecw.exe, the command line without a console: what a run printed is
// shown in one message box at its end, unless standard output or standard
// error leads to a file or pipe (a script's run), which then gets it as from
// cfgcodec.exe. The text rule is the same on every system; showing it is
// Windows' (ResultBoxWin.cpp).
#pragma once

#include <optional>
#include <string>

namespace cfgcodec {

// The title of the box, which tests and people find it by.
inline constexpr char kResultBoxTitle[] = "cfgcodec";

// The box's text for a run that printed `printed` (standard output and
// standard error as they came) and ended with `status`; nothing when no box
// is due (nothing printed and status 0). A run that failed without a word
// says its status; a long text keeps its first lines and says how many more
// there were, so that the box fits on the screen. The last line end is left
// out.
std::optional<std::string> ResultBoxText(const std::string& printed, int status);

// Whether standard output or standard error is a file or a pipe. A program
// started from the desktop has neither: no standard handles at all.
bool StandardStreamsRedirected();

// Shows `text` in a message box titled kResultBoxTitle, with the error icon
// when `failed`, and returns when it is closed.
void ShowResultBox(const std::string& text, bool failed);

}  // namespace cfgcodec
