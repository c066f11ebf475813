// The checks of a system's path rule, written once: PathsPosixTest.cpp and
// PathsWinTest.cpp each run them over the table of cases of their own rule.
// The cases are ASCII, so each also stands for window text (char16_t).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "CaseNames.h"
#include "cfgcodec/platform/Paths.h"

namespace {

std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

struct PartsCase {
  const char* name;
  std::string path, folder, namePart, parent;
};

class PathParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathParts, SplitAtTheLastSeparator) {
  const PartsCase& c = GetParam();
  EXPECT_EQ(cfgcodec::platform::FolderPart(c.path), c.folder);
  EXPECT_EQ(cfgcodec::platform::FolderPart(std::u16string_view(Utf16(c.path))), Utf16(c.folder));
  EXPECT_EQ(cfgcodec::platform::NamePart(c.path), c.namePart);
  EXPECT_EQ(cfgcodec::platform::ParentFolder(c.path), c.parent);
}

struct JoinCase {
  const char* name;
  std::string folder, file, joined;
};

class JoinPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPath, PutsOneSeparatorBetweenFolderAndName) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(cfgcodec::platform::JoinPath(c.folder, c.file), c.joined);
}

struct AbsoluteCase {
  const char* name;
  std::string path;
  bool absolute;
};

class AbsolutePath : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePath, NamesTheSameFileFromAnyCurrentFolder) {
  EXPECT_EQ(cfgcodec::platform::IsAbsolutePath(GetParam().path), GetParam().absolute);
}

struct WindowFolderCase {
  const char* name;
  std::u16string path, folder;
};

class WindowFolderPart : public ::testing::TestWithParam<WindowFolderCase> {};

TEST_P(WindowFolderPart, KeepsEverythingUpToTheLastSeparatorTheWindowKnows) {
  EXPECT_EQ(cfgcodec::platform::WindowFolderPart(GetParam().path), GetParam().folder);
}

}  // namespace
