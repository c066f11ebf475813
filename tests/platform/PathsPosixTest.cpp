// The POSIX path rule: "/" is the only separator. A backslash and a colon are
// part of a name here, where on Windows they split the same text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "PathCases.h"
#include "cfgcodec/platform/Paths.h"

using namespace cfgcodec::platform;

namespace {

// Supplies the POSIX expectations for the parameterized checks in PathCases.h, so a new row
// becomes a new test without a new body. In the first table the folder part keeps its trailing
// separator and the parent drops just one, so "cfg/b.ini" gives "cfg/" and then "cfg". A parent
// that would become empty stays "/" under the root, and a bare name has "." as its parent. The
// SplitFirstFolder tests stand outside the tables because that function changes its arguments,
// consuming the path from the front.
INSTANTIATE_TEST_SUITE_P(
    Posix, PathParts,
    ::testing::Values(PartsCase{"BareName", "b.ini", "", "b.ini", "."},
                      PartsCase{"Empty", "", "", "", "."},
                      PartsCase{"Relative", "cfg/b.ini", "cfg/", "b.ini", "cfg"},
                      PartsCase{"Absolute", "/home/u/b.ini", "/home/u/", "b.ini", "/home/u"},
                      PartsCase{"UnderRoot", "/b.ini", "/", "b.ini", "/"},
                      PartsCase{"EndsInSeparator", "cfg/", "cfg/", "", "cfg"},
                      // Only the last separator is dropped: "a/" is still the folder a.
                      PartsCase{"RepeatedSeparators", "a//b.ini", "a//", "b.ini", "a/"},
                      PartsCase{"RootWrittenTwice", "//b.ini", "//", "b.ini", "/"},
                      PartsCase{"BackslashIsAName", "a\\b.ini", "", "a\\b.ini", "."},
                      PartsCase{"ColonIsAName", "C:b.ini", "", "C:b.ini", "."},
                      PartsCase{"BackslashInAFolder", "/x/a\\b/c.ini", "/x/a\\b/", "c.ini", "/x/a\\b"}),
    CaseName<PartsCase>);

// A separator is added only when the folder is not empty and does not already end in "/". Adding
// one to an empty folder would turn "b.ini" into "/b.ini", a file under the root. The folder "a\"
// still gets its "/", because its last character belongs to the name.
INSTANTIATE_TEST_SUITE_P(Posix, JoinPath,
                         ::testing::Values(JoinCase{"EmptyFolder", "", "b.ini", "b.ini"},
                                           JoinCase{"Folder", "cfg", "b.ini", "cfg/b.ini"},
                                           JoinCase{"FolderWithSeparator", "cfg/", "b.ini", "cfg/b.ini"},
                                           JoinCase{"Root", "/", "b.ini", "/b.ini"},
                                           JoinCase{"CurrentFolder", ".", "b.ini", "./b.ini"},
                                           // A folder named "C:", not a drive.
                                           JoinCase{"ColonIsAName", "C:", "x", "C:/x"},
                                           JoinCase{"BackslashIsAName", "a\\", "x", "a\\/x"}),
                         CaseName<JoinCase>);

// Only a leading "/" makes a path absolute. Both "C:\x" and "\\server\share" are therefore
// relative names here, resolved from the current folder.
INSTANTIATE_TEST_SUITE_P(Posix, AbsolutePath,
                         ::testing::Values(AbsoluteCase{"Root", "/", true}, AbsoluteCase{"Absolute", "/etc/x", true},
                                           AbsoluteCase{"Relative", "etc/x", false},
                                           AbsoluteCase{"Dot", "./x", false}, AbsoluteCase{"Empty", "", false},
                                           AbsoluteCase{"DriveIsAName", "C:\\x", false},
                                           AbsoluteCase{"BackslashesAreNames", "\\\\server\\share", false}),
                         CaseName<AbsoluteCase>);

// The window on Linux follows the system's rule.
INSTANTIATE_TEST_SUITE_P(Posix, WindowFolderPart,
                         ::testing::Values(WindowFolderCase{"PosixFile", u"/home/u/b.ini", u"/home/u/"},
                                           WindowFolderCase{"PosixBackslashIsAName", u"/x/a\\b.ini", u"/x/"},
                                           WindowFolderCase{"BareName", u"b.ini", u""},
                                           WindowFolderCase{"Empty", u"", u""}),
                         CaseName<WindowFolderCase>);

TEST(SplitFirstFolder, WalksEveryFolderAndLeavesTheLastPart) {
  std::string_view rest = "a//./b\\c/d.ini";
  std::vector<std::string_view> folders;
  // Each successful call moves one folder from the front of rest into folder, and the loop ends
  // when no separator is left. Nothing is normalized: the doubled "/" yields an empty folder and
  // "." is kept, so a caller that walks folders meets both.
  for (std::string_view folder; SplitFirstFolder(rest, folder);) folders.push_back(folder);
  EXPECT_EQ(folders, (std::vector<std::string_view>{"a", "", ".", "b\\c"}));
  EXPECT_EQ(rest, "d.ini");
}

TEST(SplitFirstFolder, LeavesANameAlone) {
  // The preset value shows that a failed call writes to neither argument, so the caller still
  // holds the whole last part in rest.
  std::string_view rest = "d.ini", folder = "unchanged";
  EXPECT_FALSE(SplitFirstFolder(rest, folder));
  EXPECT_EQ(rest, "d.ini");
  EXPECT_EQ(folder, "unchanged");
}

}  // namespace
