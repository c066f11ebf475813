// A three-way merge of INI texts by setting, under the reading rules of
// IniText.h: text in, text out, no files.
//
//  - Changes to different settings always merge, wherever they stand; a
//    setting added on both sides with the same value is one setting; a
//    section added on one side arrives whole.
//  - Comment and blank lines go with the setting or section header they stand
//    above; those at the end of the text go with the end.
//  - Sections and keys are known by their names without regard to ASCII case
//    and, among duplicates, by their place (the first `[Log]`, the second
//    key `Level` in it), so the one a reader takes stays the one it takes.
//  - The result keeps ours' order and bytes (line ends, comments, the case
//    of names); theirs' new keys go after the last setting of their section,
//    theirs' new sections at the end, with ours' line end.
//  - A setting changed differently on both sides, or changed on one side and
//    removed on the other, and a section removed on one side and changed on
//    the other, is a conflict marked around its lines.
//  - What the rules cannot place (lines before the first section, lines that
//    are no header, key, comment or blank line) is merged line by line
//    (LineMerge.h), stretch by stretch; a text with no section is one such
//    stretch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cfgcodec/ini/LineMerge.h"

namespace cfgcodec {

struct IniMergeResult {
  std::string text;
  std::size_t conflicts = 0;  // conflicts marked in `text`
};

// `markers.lineEnd` is not used: markers end as ours' first line does.
IniMergeResult IniMerge(std::string_view base, std::string_view ours, std::string_view theirs,
                        const MergeMarkers& markers);

}  // namespace cfgcodec
