// The path rules that are the same on every system.
#include <gtest/gtest.h>

#include <string>

#include "CaseNames.h"
#include "cfgcodec/platform/Paths.h"

namespace {

// Checks, one table row per test, that NameAfterLastSlash cuts after whichever of "/" and "\"
// comes last, whatever the system's own separator is.
struct SlashCase {
  const char* name;
  std::string path, after;
};

class NameAfterLastSlash : public ::testing::TestWithParam<SlashCase> {};

TEST_P(NameAfterLastSlash, TakesTheTextAfterEitherSlash) {
  EXPECT_EQ(cfgcodec::platform::NameAfterLastSlash(GetParam().path), GetParam().after);
}

// In "a\b/x\c.ini" the last of three mixed slashes decides, giving "c.ini", and a path ending in a
// slash gives an empty name. CaseName puts each row's name into the test name, so names must be
// unique within the table.
INSTANTIATE_TEST_SUITE_P(Cases, NameAfterLastSlash,
                         ::testing::Values(SlashCase{"BareName", "c.ini", "c.ini"},
                                           SlashCase{"Backslashes", "C:\\a\\c.ini", "c.ini"},
                                           SlashCase{"ForwardSlashes", "/a/b/c.ini", "c.ini"},
                                           SlashCase{"BackslashSlashBackslash", "a\\b/x\\c.ini", "c.ini"},
                                           SlashCase{"SlashAfterBackslash", "a\\b/c.ini", "c.ini"},
                                           // A drive prefix is no separator here.
                                           SlashCase{"DrivePrefix", "C:c.ini", "C:c.ini"},
                                           SlashCase{"EndsInSlash", "a/", ""}, SlashCase{"Empty", "", ""}),
                         CaseName<SlashCase>);

}  // namespace
