// Temporary files on every system: the names they are made under, and unnamed
// files that hold what is written and leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace {

using namespace cfgcodec::platform;

TEST(TemporaryNames, AreFreshNamesOfTheirPatternInTheFolder) {
  TemporaryNames names;
  const std::string first = names.Next("dir");
  // Building the expected folder with JoinPath keeps the comparison independent of the system's
  // separator.
  EXPECT_EQ(FolderPart(first), JoinPath("dir", ""));
  EXPECT_TRUE(std::regex_match(std::string(NamePart(first)), std::regex(R"(\.cfgcodec-[0-9a-f]{16}\.tmp)"))) << first;
  EXPECT_NE(names.Next("dir"), first);
  // What a sweep of leftovers takes for ours is exactly what the names are.
  EXPECT_TRUE(IsTemporaryName(NamePart(first))) << first;
  // Each near miss breaks one rule of the pattern: capital hex digits, 4 digits instead of 16, no
  // leading dot, a character after .tmp, and a g, which is no hex digit.
  for (const char* name : {".cfgcodec-0123456789ABCDEF.tmp", ".cfgcodec-0123.tmp", "cfgcodec-0123456789abcdef.tmp",
                           ".cfgcodec-0123456789abcdef.tmp~", ".cfgcodec-0123456789abcdeg.tmp"})
    EXPECT_FALSE(IsTemporaryName(name)) << name;

  const std::string lettered = names.Next("dir", "edit-", ".ini");
  EXPECT_TRUE(std::regex_match(std::string(NamePart(lettered)), std::regex(R"(edit-[A-Za-z0-9]{6}\.ini)")))
      << lettered;
}

// Every temporary file is tried under the same number of names, each fresh.
TEST(FreshTemporaryNames, GiveTheAttemptsEachFileGetsThenNone) {
  for (const bool patterned : {false, true}) {
    FreshTemporaryNames names = patterned ? FreshTemporaryNames("dir", "edit-", ".ini") : FreshTemporaryNames("dir");
    std::vector<std::string> given;
    // Only an empty optional ends this loop, so names that never ran out would hang the test
    // rather than fail it.
    while (const std::optional<std::string> name = names.Next()) {
      EXPECT_EQ(FolderPart(*name), JoinPath("dir", ""));
      // Names with a caller's own prefix and suffix must not pass for ours, or a sweep would take
      // them too.
      EXPECT_EQ(IsTemporaryName(NamePart(*name)), !patterned) << *name;
      given.push_back(*name);
    }
    EXPECT_EQ(given.size(), static_cast<std::size_t>(kTemporaryNameAttempts));
    // std::unique drops only neighbouring duplicates, so the names are sorted first; it returns
    // end() when none repeat.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(std::unique(given.begin(), given.end()), given.end());
    // The loop has already used up one empty result; asking again checks that the end is lasting.
    EXPECT_FALSE(names.Next().has_value());
  }
}

TEST(AnonymousFile, HoldsWhatIsWrittenAndLeavesNoName) {
  TempDir dir;
  {
    // The inner block closes the handle before the folder is listed, as on Windows the file keeps
    // a name until then.
    FileHandle file = OpenAnonymousFile(dir.path().string());
    ASSERT_TRUE(file.valid());
    const std::string text = "spooled";
    ASSERT_TRUE(WriteFully(file.get(), text.data(), text.size()));
    // Writing leaves the position after the 7 bytes, where a read would find nothing.
    ASSERT_TRUE(SeekFile(file.get(), 0));
    std::string back(text.size(), '\0');
    EXPECT_EQ(ReadFully(file.get(), back.data(), back.size()), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

TEST(AnonymousFile, IsRefusedInAMissingFolder) {
  TempDir dir;
  EXPECT_FALSE(OpenAnonymousFile(dir.file("missing")).valid());
  // An empty listing shows that the refused call did not create the missing folder either.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
