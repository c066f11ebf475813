// --exclude's glob matcher and --files-from's list splitting, in-process, on
// every system: the matcher is our own, so the table is what a pattern means
// on Linux and Windows alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseNames.h"
#include "ExcludeGlob.h"
#include "FileList.h"
#include "cfgcodec/platform/Paths.h"

using namespace cfgcodec;

namespace {

// One row of the matcher's table. The texts are C strings, so no row can hold a NUL byte.
struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

const GlobCase kGlobCases[] = {
    {"a.ini", "a.ini", true},
    {"a.ini", "a.inix", false},
    {"a.ini", "xa.ini", false},
    {"", "", true},
    {"", "a", false},
    {"*", "", true},
    {"*", "anything.ini", true},
    {"*.bak", "x.bak", true},
    {"*.bak", ".bak", true},
    {"*.bak", "x.bak.ini", false},
    {"*.*", "noext", false},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "aXXbYYcZ", false},
    {"a*b*c", "abbbc", true},
    {"**", "a", true},
    {"*a", "aaaa", true},
    // A pattern that would make a backtracking matcher take exponential time.
    {"a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    {"?", "a", true},
    {"?", "", false},
    {"?", "ab", false},
    {"??.ini", "ab.ini", true},
    // Neither * nor ? crosses a folder.
    {"*", "a/b", false},
    {"a*b", "a/b", false},
    {"a?b", "a/b", false},
    {"*/b.ini", "a/b.ini", true},
    {"*/b.ini", "a/c/b.ini", false},
    {"*/*/b.ini", "a/c/b.ini", true},
    {"a/*", "a/b", true},
    {"a/*", "a/b/c", false},
    {"[abc].ini", "b.ini", true},
    {"[abc].ini", "d.ini", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[!a-c]x", "dx", true},
    {"[!a-c]x", "ax", false},
    {"[^a-c]x", "dx", true},
    {"[]]", "]", true},
    {"[!]]", "a", true},
    {"[a-]", "-", true},
    {"[!a]", "/", false},
    {"a[/]b", "a/b", false},
    {"[abc", "[abc", true},
    {"[abc", "a", false},
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"\\?x", "?x", true},
    {"a\\", "a\\", true},
    {"caf\xC3\xA9*", "caf\xC3\xA9.ini", true},
    {"*\xC3\xA9", "caf\xC3\xA9", true},
};

class GlobTable : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobTable, MatchesTheWholeTextOnly) {
  const GlobCase& c = GetParam();
  EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

// These rows have no name, so Google Test numbers them. A row put in the middle shifts the numbers
// of those after it.
INSTANTIATE_TEST_SUITE_P(Cases, GlobTable, testing::ValuesIn(kGlobCases));

// The system's separator between folders, as the walk joins paths.
std::string Joined(const std::vector<std::string>& parts) {
  // Joining starts from an empty path, which must add no separator in front: the anchored pattern
  // below has to match from the first character.
  std::string path;
  for (const std::string& part : parts) path = platform::JoinPath(path, part);
  return path;
}

TEST(ExcludeList, NamePatternsMatchAtAnyDepthAndPathPatternsTheWholePath) {
  // The first two patterns hold no '/' and are tried against names at any depth. The third holds
  // one, so it must match the path from its start, and "x/boards/rev2/old.ini" stays in.
  const ExcludeList list({"*.bak", "cache", "boards/rev?/old.ini"});
  EXPECT_TRUE(list.Excludes("x.bak"));
  EXPECT_TRUE(list.Excludes(Joined({"a", "b", "x.bak"})));
  EXPECT_TRUE(list.Excludes("cache"));
  EXPECT_TRUE(list.Excludes(Joined({"deep", "cache"})));
  EXPECT_TRUE(list.Excludes(Joined({"boards", "rev2", "old.ini"})));
  EXPECT_FALSE(list.Excludes(Joined({"x", "boards", "rev2", "old.ini"}))) << "a path pattern is anchored";
  EXPECT_FALSE(list.Excludes(Joined({"boards", "rev2", "new.ini"})));
  EXPECT_FALSE(list.Excludes(Joined({"cache2", "a.ini"})));
  EXPECT_FALSE(list.Excludes("x.bak.ini"));
  // A list with no patterns leaves nothing out.
  EXPECT_FALSE(ExcludeList().Excludes("anything"));
}

// The text is a std::string because rows with `nul` set hold NUL bytes inside it.
struct SplitCase {
  const char* name;
  std::string text;
  bool nul;
  std::vector<std::string> names;
};

// The byte count beside each literal with NULs is needed, since a string built from the literal
// alone would end at the first NUL. "a.ini\0b\nc.ini\0" is 5 + 1 + 7 + 1 = 14 bytes, so a changed
// literal needs a new count. With NUL as the separator, CR and LF are ordinary bytes of a name.
const SplitCase kSplitCases[] = {
    {"lines", "a.ini\nsub/b.ini\n", false, {"a.ini", "sub/b.ini"}},
    {"last_line_without_its_end", "a.ini\nb.ini", false, {"a.ini", "b.ini"}},
    {"empty_lines_skipped", "\n\na.ini\n\n", false, {"a.ini"}},
    {"CR_LF_line_ends", "a.ini\r\nb.ini\r\n", false, {"a.ini", "b.ini"}},
    {"spaces_kept", " a b.ini \n", false, {" a b.ini "}},
    {"empty_list", "", false, {}},
    {"NUL_separated", std::string("a.ini\0b\nc.ini\0", 14), true, {"a.ini", "b\nc.ini"}},
    {"NUL_separated_keeps_CR", std::string("a\r\0", 3), true, {"a\r"}},
    {"NUL_separated_last_without_its_NUL", std::string("a\0b", 3), true, {"a", "b"}},
    {"NUL_separated_skips_empty_names", std::string("\0\0a\0", 4), true, {"a"}},
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, GivesEachName) {
  EXPECT_EQ(SplitFileList(GetParam().text, GetParam().nul), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable, testing::ValuesIn(kSplitCases), CaseName<SplitCase>);

}  // namespace
