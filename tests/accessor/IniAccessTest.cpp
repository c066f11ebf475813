// The INI accessors: their states on plain, encoded and broken files, where
// the decoded copy lands, and what Close and destruction leave on disk.
// What stands at the copy's name (links, modes) is covered on Linux in
// IniAccessPosixTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "IniFixture.h"
#include "TestSystem.h"

using namespace cfgcodec;
using namespace cfgcodec_test;

namespace fs = std::filesystem;

namespace {

TEST_F(IniAccessTest, PlainFileStaysOpenAfterCloseAndTouchesNothing) {
  const std::string path = inputs.file("plain.ini");
  WriteBytes(path, kPlainIni);
  {
    IniAccessorEx accessor(path.c_str());
    EXPECT_TRUE(accessor.IsOpen());
    EXPECT_EQ(accessor.GetPath(), path);
    accessor.Close();
    EXPECT_TRUE(accessor.IsOpen());
    EXPECT_EQ(accessor.GetPath(), path);
  }
  EXPECT_TRUE(work.entries().empty());
  EXPECT_EQ(inputs.entries(), std::vector<std::string>{"plain.ini"});
  EXPECT_EQ(ReadBytes(path), kPlainIni);
}

TEST_F(IniAccessTest, BaseCloseThroughBaseReferenceClosesAPlainFile) {
  const std::string path = inputs.file("plain.ini");
  WriteBytes(path, kPlainIni);
  IniAccessorEx accessor(path.c_str());
  IniAccessor& base = accessor;
  base.Close();
  EXPECT_FALSE(accessor.IsOpen());
  EXPECT_TRUE(accessor.GetPath().empty());
}

TEST_F(IniAccessTest, EncodedFileIsDecodedIntoCurrentDirectoryAndCloseDeletesTheCopy) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  const std::string copy = WorkFile("cfg.ini.IAE");
  IniAccessorEx accessor(path.c_str());
  ASSERT_TRUE(accessor.IsOpen());
  EXPECT_EQ(accessor.GetPath(), copy);
  EXPECT_EQ(ReadBytes(copy), kPlainIni);
  EXPECT_EQ(inputs.entries(), std::vector<std::string>{"cfg.ini"});

  accessor.Close();
  EXPECT_FALSE(accessor.IsOpen());
  EXPECT_TRUE(accessor.GetPath().empty());
  EXPECT_TRUE(work.entries().empty());
  accessor.Close();  // a second Close does nothing
  EXPECT_FALSE(accessor.IsOpen());
}

TEST_F(IniAccessTest, DestructionWithoutCloseLeavesTheCopyOnDisk) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  { IniAccessorEx accessor(path.c_str()); }
  EXPECT_EQ(work.entries(), std::vector<std::string>{"cfg.ini.IAE"});
  EXPECT_EQ(ReadBytes(WorkFile("cfg.ini.IAE")), kPlainIni);
}

TEST_F(IniAccessTest, ShortFilesCountAsPlain) {
  for (const Bytes& content : {Bytes{}, Bytes{0x8A}, Bytes{'x'}}) {
    const std::string path = inputs.file("short.ini");
    WriteBytes(path, content);
    IniAccessorEx accessor(path.c_str());
    EXPECT_TRUE(accessor.IsOpen()) << content.size();
    EXPECT_EQ(accessor.GetPath(), path);
  }
  EXPECT_TRUE(work.entries().empty());
}

TEST_F(IniAccessTest, CopyIsNamedAfterTheTextBehindTheLastSeparatorOfEitherKind) {
  // Where a backslash is an ordinary character of a name, the path below is
  // folder "p\q", then file "r\c.ini"; where it separates too, folders p, q
  // and r, then file c.ini. Either way the copy is "c.ini.IAE".
  const std::string path = inputs.file("p\\q/r\\c.ini");
  fs::create_directories(fs::path(path).parent_path());
  Encoded(path);
  IniAccessorEx accessor(path.c_str());
  ASSERT_TRUE(accessor.IsOpen());
  EXPECT_EQ(accessor.GetPath(), WorkFile("c.ini.IAE"));
  EXPECT_EQ(ReadBytes(WorkFile("c.ini.IAE")), kPlainIni);
}

TEST_F(IniAccessTest, BareRelativeNameCopiesIntoCurrentDirectory) {
  Encoded(WorkFile("c.ini"));
  IniAccessorEx accessor("c.ini");
  ASSERT_TRUE(accessor.IsOpen());
  EXPECT_EQ(accessor.GetPath(), WorkFile("c.ini.IAE"));
  accessor.Close();
  EXPECT_EQ(work.entries(), std::vector<std::string>{"c.ini"});
}

// A folder chain below `root` whose full path is exactly `length` characters.
fs::path FolderOfLength(const fs::path& root, std::size_t length) {
  fs::path deep = root;
  while (deep.string().size() < length) {
    const std::size_t room = length - deep.string().size() - 1;  // minus the separator
    deep /= std::string(std::clamp<std::size_t>(room, 1, 100), 'd');
  }
  return deep;
}

TEST_F(IniAccessTest, CurrentDirectoryTooLongForTheCopyFailsWithNothingWritten) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  for (const std::size_t length : {std::size_t{255}, std::size_t{300}}) {
    const fs::path deep = FolderOfLength(work.path() / std::to_string(length), length);
    ASSERT_EQ(deep.string().size(), length);
    fs::create_directories(deep);
    fs::current_path(deep);
    {
      IniAccessorEx accessor(path.c_str());
      EXPECT_FALSE(accessor.IsOpen()) << length;
      EXPECT_TRUE(accessor.GetPath().empty());
      accessor.Close();
    }
    EXPECT_TRUE(fs::is_empty(LongPath(deep))) << length;
  }
}

TEST_F(IniAccessTest, BrokenEncodedFilesFailWithNothingHeld) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  Bytes bytes = ReadBytes(path);
  bytes[3] ^= 0xFF;  // checksum no longer matches
  WriteBytes(path, bytes);
  const std::string truncated = inputs.file("trunc.ini");
  WriteBytes(truncated, Bytes{0x8A, 0xC3, 0x00});

  for (const std::string& input : {path, truncated}) {
    IniAccessorEx accessor(input.c_str());
    EXPECT_FALSE(accessor.IsOpen()) << input;
    EXPECT_TRUE(accessor.GetPath().empty());
    accessor.Close();
    accessor.Close();
  }  // destruction after Close: the sanitizer build catches any double release
  EXPECT_TRUE(work.entries().empty());
}

TEST_F(IniAccessTest, MissingFileFailsToOpen) {
  IniAccessorEx accessor(inputs.file("missing.ini").c_str());
  EXPECT_FALSE(accessor.IsOpen());
  EXPECT_TRUE(work.entries().empty());
}

TEST_F(IniAccessTest, CopyThatCannotBeWrittenFailsTheOpen) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  // A folder standing at the copy's name stops the write, even for root.
  fs::create_directory(WorkFile("cfg.ini.IAE"));
  {
    IniAccessorEx accessor(path.c_str());
    EXPECT_FALSE(accessor.IsOpen());
    accessor.Close();
  }
  EXPECT_TRUE(fs::is_directory(WorkFile("cfg.ini.IAE")));
  EXPECT_TRUE(fs::is_empty(WorkFile("cfg.ini.IAE")));
}

TEST(IniAccessorDeathTest, OpeningAnOpenAccessorEndsTheProgram) {
  IniAccessor accessor;
  ASSERT_TRUE(accessor.Open("any.ini"));
  EXPECT_DEATH(accessor.Open("other.ini"), "!IsOpen\\(\\)");
}

TEST(IniAccessorTest, BaseOpenTouchesNoFileAndCloseResets) {
  IniAccessor accessor;
  EXPECT_FALSE(accessor.IsOpen());
  ASSERT_TRUE(accessor.Open("/no/such/folder/x.ini"));
  EXPECT_TRUE(accessor.IsOpen());
  EXPECT_EQ(accessor.GetPath(), "/no/such/folder/x.ini");
  accessor.Close();
  EXPECT_FALSE(accessor.IsOpen());
  EXPECT_TRUE(accessor.GetPath().empty());
  ASSERT_TRUE(accessor.Open("again.ini"));  // closed again, so a new Open is allowed
}

}  // namespace
