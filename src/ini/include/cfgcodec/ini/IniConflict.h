// Conflict markers that a line-by-line merge (git merge-file, git's own
// merges) leaves in a text: a file holding them is no configuration yet, and
// reading a setting from it would quietly pick one side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cfgcodec {

// Whether `line` (without its line end) is a conflict marker as git writes
// them: seven '<', '|' or '>' followed by a space or nothing ("<<<<<<< ours",
// "|||||||", ">>>>>>> theirs"), or seven '=' followed by anything.
bool IsConflictMarkerLine(std::string_view line);

// Looks for a marker line in a text fed in pieces of any size, holding only
// the first few bytes of the current line. Lines end at LF, CRLF or a lone CR.
class ConflictMarkerWatch {
 public:
  void Feed(std::string_view piece);
  // The end of the text: a last line without a line end is looked at now.
  void Finish();
  bool found() const { return found_; }

 private:
  void EndLine();

  std::string head_;     // the current line's first bytes, up to a marker's length
  bool decided_ = false; // the current line is known to be a marker or not
  bool found_ = false;
};

}  // namespace cfgcodec
