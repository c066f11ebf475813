// A three-way merge of texts line by line, in memory, the way git merges a
// file it knows nothing about: each side's changes against the base are
// found by a shortest line diff, picked among equally short ones as git's
// diff picks; changes that overlap or touch (one ending on the line where
// the other starts) are a conflict unless both sides made the same change;
// a conflict is marked with git's markers. The INI merge uses it
// for the stretches its rules cannot place, and for a whole text with no
// section at all. Text is bytes; a line ends after each LF (a CR before it is
// part of the line, as git sees it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cfgcodec {

// How a conflict is marked.
struct MergeMarkers {
  std::string ours = "ours";      // the label after "<<<<<<<"
  std::string base = "base";      // after "|||||||", when the base is kept
  std::string theirs = "theirs";  // after ">>>>>>>"
  std::size_t size = 7;           // marker characters
  bool keepBase = false;          // the base's lines between the two sides (diff3)
  std::string lineEnd = "\n";     // the marker lines' end
};

// Appends the conflict of `ours` and `theirs` (whole lines; `base` shown
// only with keepBase) to `out`, each side ending with a line end.
void AppendConflict(std::string& out, std::string_view base, std::string_view ours, std::string_view theirs,
                    const MergeMarkers& markers);

// Appends the merge of `ours` and `theirs`, both changed from `base`, to
// `out`; the number of conflicts marked in it (0: merged cleanly).
std::size_t LineMerge(std::string_view base, std::string_view ours, std::string_view theirs,
                      const MergeMarkers& markers, std::string& out);

}  // namespace cfgcodec
