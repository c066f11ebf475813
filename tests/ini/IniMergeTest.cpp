// The merge by setting: one table of three versions and the merged text
// expected byte for byte (conflicts with the markers' default labels), and the
// line merge alone on texts with no section, where it must answer as git's
// own line merge does (the expected texts are what `git merge-file -p` gives).
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "cfgcodec/ini/IniMerge.h"
#include "cfgcodec/ini/LineMerge.h"

using namespace cfgcodec;

namespace {

// A row gives the three inputs and the whole merged text. The last two fields have defaults, so a
// row that ends after the expected text stands for a merge with no conflict and no base block.
struct MergeCase {
  // Becomes the last part of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
  // so it must be unique in the table and made of letters, digits and underscores.
  const char* name;
  // Views of string literals, which live as long as the program, so the rows can be copied freely.
  // An empty view is an empty text, as in empty_base, not a missing version.
  std::string_view base, ours, theirs;
  std::string_view expected;
  std::size_t conflicts = 0;
  // Copied into the markers by the test body. When set, a conflict also shows the base lines,
  // between a ||||||| line and the ======= line: diff3_keeps_the_base has x=1 there.
  bool keepBase = false;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// MergeCase. Without it a failure would print the row as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

// The unit of the merge is the setting, not the line. In next_line ours takes Timeout from 5 to 30
// and theirs takes Retries from 3 to 5; the two lines touch, yet both changes are taken, where the
// line merge would report a conflict. Spelling comes from ours: same_addition_on_both_sides has
// new=5 against NEW = 5 and keeps new=5 with no conflict. In changed_and_removed the conflict
// stands at x's own place, but in removed_and_changed, where ours has no x left, it follows y=2.
const MergeCase kMergeCases[] = {
    // Different settings, wherever they stand.
    {"next_line", "[Network]\nTimeout=5\nRetries=3\n", "[Network]\nTimeout=30\nRetries=3\n",
     "[Network]\nTimeout=5\nRetries=5\n", "[Network]\nTimeout=30\nRetries=5\n"},
    {"new_keys_in_one_section", "[Network]\nTimeout=5\n\n[Log]\nLevel=info\n",
     "[Network]\nTimeout=5\nNew1=1\n\n[Log]\nLevel=info\n", "[Network]\nTimeout=5\nNew2=2\n\n[Log]\nLevel=info\n",
     "[Network]\nTimeout=5\nNew1=1\nNew2=2\n\n[Log]\nLevel=info\n"},
    {"new_keys_in_the_last_section", "[Network]\nTimeout=5\n[Log]\nLevel=info\n",
     "[Network]\nTimeout=5\n[Log]\nLevel=info\nA=1\n", "[Network]\nTimeout=5\n[Log]\nLevel=info\nB=2\n",
     "[Network]\nTimeout=5\n[Log]\nLevel=info\nA=1\nB=2\n"},
    {"other_sections", "[A]\nx=1\n[B]\ny=1\n", "[A]\nx=2\n[B]\ny=1\n", "[A]\nx=1\n[B]\ny=2\n", "[A]\nx=2\n[B]\ny=2\n"},
    {"theirs_addition_after_their_sections_last_setting", "[A]\nx=1\n\n; about B\n[B]\ny=1\n",
     "[A]\nx=2\n\n; about B\n[B]\ny=1\n", "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=1\n",
     "[A]\nx=2\nz=3\n\n; about B\n[B]\ny=1\n"},
    {"removed_on_one_side", "[A]\nx=1\ny=1\nz=1\n", "[A]\nx=1\nz=2\n", "[A]\nx=2\ny=1\nz=1\n", "[A]\nx=2\nz=2\n"},
    {"same_addition_on_both_sides", "[A]\nx=1\n", "[A]\nx=1\nnew=5\n", "[A]\nx=1\nNEW = 5\n", "[A]\nx=1\nnew=5\n"},
    {"same_change_on_both_sides", "[A]\nx=1\ny=1\n", "[A]\nx=2\ny=1\n", "[A]\nx=2\ny=3\n", "[A]\nx=2\ny=3\n"},
    {"section_added_on_one_side_arrives_whole", "[A]\nx=1\n", "[A]\nx=2\n", "[A]\nx=1\n; new\n[B]\ny=1\nz=2\n",
     "[A]\nx=2\n; new\n[B]\ny=1\nz=2\n"},
    {"sections_added_on_both_sides", "[A]\nx=1\n", "[A]\nx=1\n[B]\ny=1\n", "[A]\nx=1\n[C]\nz=1\n",
     "[A]\nx=1\n[B]\ny=1\n[C]\nz=1\n"},
    {"crlf_kept_and_given_to_theirs_lines", "[A]\r\nx=1\r\n[B]\r\ny=1\r\n", "[A]\r\nx=2\r\n[B]\r\ny=1\r\n",
     "[A]\nx=1\nadded=1\n[B]\ny=1\n", "[A]\r\nx=2\r\nadded=1\r\n[B]\r\ny=1\r\n"},
    {"crlf_both_sides", "[A]\r\nx=1\r\ny=1\r\n", "[A]\r\nx=2\r\ny=1\r\n", "[A]\r\nx=1\r\ny=2\r\n",
     "[A]\r\nx=2\r\ny=2\r\n"},
    // Of duplicate keys the first counts; each keeps its place.
    {"duplicate_keys", "[A]\nk=1\nk=2\n", "[A]\nk=10\nk=2\n", "[A]\nk=1\nk=20\n", "[A]\nk=10\nk=20\n"},
    {"duplicate_sections", "[A]\nk=1\n[A]\nk=2\n", "[A]\nk=10\n[A]\nk=2\n", "[A]\nk=1\n[A]\nk=20\n",
     "[A]\nk=10\n[A]\nk=20\n"},
    {"comment_and_value_of_one_setting", "[A]\n; old\nx=1\n", "[A]\n; old\nx=2\n", "[A]\n; new\nx=1\n",
     "[A]\n; new\nx=2\n"},
    {"trailing_comments", "[A]\nx=1\n; end\n", "[A]\nx=2\n; end\n", "[A]\nx=1\n; the end\n", "[A]\nx=2\n; the end\n"},
    {"names_differing_in_case", "[Net]\nTimeout=5\n", "[net]\ntimeout=5\n", "[Net]\nTimeout=6\n", "[net]\ntimeout=6\n"},
    {"value_spacing_on_one_side", "[A]\nx=1\n", "[A]\nx = 1\n", "[A]\nx=2\n", "[A]\nx = 2\n"},
    {"empty_base", "", "[A]\nx=1\n", "[B]\ny=1\n", "[A]\nx=1\n[B]\ny=1\n"},
    {"emptied_side_unchanged_other", "[A]\nx=1\n", "", "[A]\nx=1\n", ""},
    {"last_line_without_end", "[A]\nx=1", "[A]\nx=2", "[A]\nx=1\ny=1\n", "[A]\nx=2\ny=1\n"},
    {"byte_order_mark", "\xEF\xBB\xBF[A]\nx=1\n", "\xEF\xBB\xBF[A]\nx=2\n", "\xEF\xBB\xBF[A]\nx=1\ny=2\n",
     "\xEF\xBB\xBF[A]\nx=2\ny=2\n"},
    // What the rules cannot place is merged line by line, stretch by stretch.
    {"preamble_and_settings", "top\nkey=1\n[A]\nx=1\n", "TOP\nkey=1\n[A]\nx=1\n", "top\nkey=1\n[A]\nx=2\n",
     "TOP\nkey=1\n[A]\nx=2\n"},
    {"preamble_conflict", "top\n[A]\nx=1\n", "mine\n[A]\nx=2\n", "yours\n[A]\nx=1\n",
     "<<<<<<< ours\nmine\n=======\nyours\n>>>>>>> theirs\n[A]\nx=2\n", 1},
    {"unplaceable_lines_in_a_section", "[A]\nx=1\nno equals\n", "[A]\nx=2\nno equals\n", "[A]\nx=1\nno equals here\n",
     "[A]\nx=2\nno equals here\n"},
    {"no_section_apart", "a\nb\nc\nd\n", "A\nb\nc\nd\n", "a\nb\nc\nD\n", "A\nb\nc\nD\n"},
    {"no_section_next_lines", "a\nb\n", "A\nb\n", "a\nB\n", "<<<<<<< ours\nA\nb\n=======\na\nB\n>>>>>>> theirs\n", 1},
    // Real conflicts.
    {"same_setting_changed_differently", "[A]\nx=1\ny=1\n", "[A]\nx=2\ny=2\n", "[A]\nx=3\ny=1\n",
     "[A]\n<<<<<<< ours\nx=2\n=======\nx=3\n>>>>>>> theirs\ny=2\n", 1},
    {"added_on_both_sides_differently", "[A]\nx=1\n", "[A]\nx=1\nn=1\n", "[A]\nx=1\nn=2\n",
     "[A]\nx=1\n<<<<<<< ours\nn=1\n=======\nn=2\n>>>>>>> theirs\n", 1},
    {"changed_and_removed", "[A]\nx=1\ny=1\n", "[A]\nx=2\ny=1\n", "[A]\ny=1\n",
     "[A]\n<<<<<<< ours\nx=2\n=======\n>>>>>>> theirs\ny=1\n", 1},
    {"removed_and_changed", "[A]\nx=1\ny=1\n", "[A]\ny=2\n", "[A]\nx=3\ny=1\n",
     "[A]\ny=2\n<<<<<<< ours\n=======\nx=3\n>>>>>>> theirs\n", 1},
    {"section_removed_and_changed", "[A]\nx=1\n[B]\ny=1\n", "[A]\nx=1\n", "[A]\nx=1\n[B]\ny=2\n",
     "[A]\nx=1\n<<<<<<< ours\n=======\n[B]\ny=2\n>>>>>>> theirs\n", 1},
    {"section_removed_unchanged", "[A]\nx=1\n[B]\ny=1\n", "[A]\nx=2\n", "[A]\nx=1\n[B]\ny=1\n", "[A]\nx=2\n"},
    {"crlf_conflict_markers", "[A]\r\nx=1\r\n", "[A]\r\nx=2\r\n", "[A]\r\nx=3\r\n",
     "[A]\r\n<<<<<<< ours\r\nx=2\r\n=======\r\nx=3\r\n>>>>>>> theirs\r\n", 1},
    {"diff3_keeps_the_base", "[A]\nx=1\n", "[A]\nx=2\n", "[A]\nx=3\n",
     "[A]\n<<<<<<< ours\nx=2\n||||||| base\nx=1\n=======\nx=3\n>>>>>>> theirs\n", 1, true},
};

// Holds no state; it names the suite and fixes the type that GetParam returns.
class IniMergeTable : public testing::TestWithParam<MergeCase> {};

TEST_P(IniMergeTable, MergesBySetting) {
  const MergeCase& c = GetParam();
  // The defaults are what the table expects: the labels ours and theirs, and seven characters to a
  // marker.
  MergeMarkers markers;
  markers.keepBase = c.keepBase;
  const IniMergeResult merged = IniMerge(c.base, c.ours, c.theirs, markers);
  // Line ends take part in the comparison, so a CRLF row fails if a single line comes out with a
  // bare LF.
  EXPECT_EQ(merged.text, c.expected);
  // The count is the merge's own report, checked apart from the text: a result with the right
  // markers but a count of 0 still fails.
  EXPECT_EQ(merged.conflicts, c.conflicts);
}

// The first param is gtest's TestParamInfo, the second the row inside it. The returned name
// replaces the index gtest would use, giving for example
// Cases/IniMergeTable.MergesBySetting/next_line.
INSTANTIATE_TEST_SUITE_P(Cases, IniMergeTable, testing::ValuesIn(kMergeCases),
                         [](const testing::TestParamInfo<MergeCase>& param) { return param.param.name; });

// One conflict over x is enough to show the three marker lines: the size applies to <, = and >
// alike, while the labels stand only on the opening and closing lines.
TEST(IniMerge, LabelsAndMarkerSize) {
  MergeMarkers markers;
  markers.ours = "HEAD";
  markers.theirs = "topic";
  markers.size = 9;
  // The base value x=1 does not appear in the result, because keepBase is left at its default.
  const IniMergeResult merged = IniMerge("[A]\nx=1\n", "[A]\nx=2\n", "[A]\nx=3\n", markers);
  EXPECT_EQ(merged.text, "[A]\n<<<<<<<<< HEAD\nx=2\n=========\nx=3\n>>>>>>>>> topic\n");
}

// Texts with no section, merged by the line merge directly (no shortcut for
// an unchanged side), against what git merge-file -p gives.
struct LineCase {
  const char* name;
  std::string_view base, ours, theirs;
  std::string_view expected;
  // No default is written here, so the rows state their count, 0 included.
  std::size_t conflicts;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const LineCase kLineCases[] = {
    {"unchanged_ours", "a\nb\nc\n", "a\nb\nc\n", "a\nx\nc\ny\n", "a\nx\nc\ny\n", 0},
    {"unchanged_theirs", "a\nb\nc\n", "q\na\nc\n", "a\nb\nc\n", "q\na\nc\n", 0},
    {"apart", "1\n2\n3\n4\n5\n", "one\n2\n3\n4\n5\n", "1\n2\n3\n4\nfive\n", "one\n2\n3\n4\nfive\n", 0},
    {"one_line_between", "1\n2\n3\n", "one\n2\n3\n", "1\n2\nthree\n", "one\n2\nthree\n", 0},
    {"touching", "1\n2\n", "one\n2\n", "1\ntwo\n", "<<<<<<< ours\none\n2\n=======\n1\ntwo\n>>>>>>> theirs\n", 1},
    {"same_change", "1\n2\n3\n", "1\nx\n3\n", "1\nx\n3\n", "1\nx\n3\n", 0},
    {"insertions_at_one_place", "1\n2\n", "1\na\n2\n", "1\nb\n2\n", "1\n<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs\n2\n",
     1},
    {"common_ends_of_a_conflict", "1\n2\n3\n", "1\nx\ny\n3\n", "1\nx\nz\n3\n",
     "1\nx\n<<<<<<< ours\ny\n=======\nz\n>>>>>>> theirs\n3\n", 1},
    {"deletions_apart", "1\n2\n3\n4\n", "2\n3\n4\n", "1\n2\n3\n", "2\n3\n", 0},
    {"crlf_lines", "1\r\n2\r\n3\r\n", "one\r\n2\r\n3\r\n", "1\r\n2\r\nthree\r\n", "one\r\n2\r\nthree\r\n", 0},
    {"no_final_line_end", "1\n2\n3", "one\n2\n3", "1\n2\n3\n4", "one\n2\n3\n4", 0},
    {"empty_base", "", "a\n", "b\n", "<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs\n", 1},
    // Where two edit scripts are equally short, the one git's diff picks.
    {"script_from_the_middle", "b\na\n", "b\nb\n", "a\r\nb\nb\n", "a\r\nb\nb\n<<<<<<< ours\nb\n=======\n>>>>>>> theirs\n",
     1},
    {"line_moved", "d\na\ne\nx\n", "d\ne\na\nx\n", "a\r\nd\nx\nd\ne\nx\n", "a\r\nd\nx\nd\ne\na\nx\n", 0},
    {"insertion_among_copies", "a\r\na\na\nx\n", "a\r\na\nc\na\na\n", "a\na\n", "a\nc\na\na\n", 0},
    {"deletion_among_copies", "\na\na\na\n\n", "\nb\na\na\n\nb\n", "\na\na\n\n\n", "\nb\na\n\n\nb\n", 0},
    {"unmatched_lines_around_a_copy", "e\ne\ne\nd\na\r\nc\nc\nx\n", "b\ne\ne\nd\na\r\nc\nx\n",
     "e\ne\nd\na\r\nc\nc\nx\n", "b\ne\nd\na\r\nc\nx\n", 0},
    {"change_faces_the_other_sides", "c\ne\ne\na\r\nd\nc\nd\n", "c\ne\na\r\nd\nc\n", "e\nc\ne\na\r\nd\nc\n",
     "e\n<<<<<<< ours\n=======\nc\ne\n>>>>>>> theirs\na\r\nd\nc\n", 1},
};

// A fixture of its own is needed because the parameter type differs from that of IniMergeTable.
class LineMergeTable : public testing::TestWithParam<LineCase> {};

TEST_P(LineMergeTable, AgreesWithGitsLineMerge) {
  const LineCase& c = GetParam();
  // Receives the merged text through LineMerge's last argument; the return value is the number of
  // conflicts.
  std::string merged;
  // This call has to come before the comparison of the text, since it is what fills merged. EXPECT
  // lets the test go on, so a wrong count still shows the text too.
  EXPECT_EQ(LineMerge(c.base, c.ours, c.theirs, MergeMarkers{}, merged), c.conflicts);
  EXPECT_EQ(merged, c.expected);
  // The merge by setting of a text with no section is this line merge.
  EXPECT_EQ(IniMerge(c.base, c.ours, c.theirs, MergeMarkers{}).text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineMergeTable, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

}  // namespace
