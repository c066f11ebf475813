// The INI accessors: their states on plain, encoded and broken files, where
// the decoded copy lands, and what Close and destruction leave on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "codec/file/ConfigCodec.h"
#include "system/IniAccess.h"
#include "TempDir.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

const Bytes kPlainIni = ToBytes("[Board]\r\nName=X1\r\nFan=auto\r\n");

// Input files live in one folder; the process works in another, where the
// decoded copies are expected.
class IniAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(work.path());
  }
  void TearDown() override { fs::current_path(previous); }

  std::string Encoded(const std::string& path, const Bytes& plain = kPlainIni) {
    const std::string source = inputs.file("source.plain");
    WriteBytes(source, plain);
    EXPECT_TRUE(EncodeConfigFile(source.c_str(), path.c_str()));
    fs::remove(source);
    return path;
  }

  std::string WorkFile(const std::string& name) const { return (fs::current_path() / name).string(); }

  TempDir inputs;
  TempDir work;
  fs::path previous;
};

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
  // On this system a backslash is an ordinary character of a name, so the
  // path below is real: folder "p\q", then file "r\c.ini".
  fs::create_directory(inputs.path() / "p\\q");
  const std::string path = Encoded(inputs.file("p\\q/r\\c.ini"));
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
    EXPECT_TRUE(fs::is_empty(deep)) << length;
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

// The copy holds plain text: whatever stood at its name (a link, a file
// planted world-readable) is replaced, never followed or reused, and the copy
// is its owner's alone whatever the umask.
struct PlantedCase {
  const char* name;
  void (*plant)(const std::string& copy, const std::string& victim);
};

const PlantedCase kPlantedCases[] = {
    {"link", [](const std::string& copy, const std::string& victim) { fs::create_symlink(victim, copy); }},
    {"world_writable_file",
     [](const std::string& copy, const std::string&) {
       WriteBytes(copy, ToBytes("planted"));
       fs::permissions(copy, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
     }},
};

class PlantedAtTheCopyName : public IniAccessTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedAtTheCopyName, IsReplacedAndTheCopyIsOwnerOnly) {
  const std::string path = Encoded(inputs.file("cfg.ini"));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  const std::string victim = inputs.file("victim");
  WriteBytes(victim, ToBytes("untouched"));
  GetParam().plant(WorkFile("cfg.ini.IAE"), victim);
  const mode_t oldMask = ::umask(0);
  IniAccessorEx accessor(path.c_str());
  ::umask(oldMask);
  ASSERT_TRUE(accessor.IsOpen());
  EXPECT_FALSE(fs::is_symlink(WorkFile("cfg.ini.IAE")));
  EXPECT_EQ(ReadBytes(WorkFile("cfg.ini.IAE")), kPlainIni);
  EXPECT_EQ(fs::status(WorkFile("cfg.ini.IAE")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadBytes(victim), ToBytes("untouched"));
  accessor.Close();
  EXPECT_FALSE(fs::exists(WorkFile("cfg.ini.IAE")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedAtTheCopyName, ::testing::ValuesIn(kPlantedCases),
                         [](const ::testing::TestParamInfo<PlantedCase>& c) { return std::string(c.param.name); });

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
