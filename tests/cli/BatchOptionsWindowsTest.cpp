// The batch options where Windows differs: names in --files-from's list with
// either separator and outside any legacy code page (the list is UTF-8, as
// the program's arguments are), and --exclude's '/' matching the walk's '\'.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

const Bytes kPlain = ToBytes("[Board]\r\nName=X1\r\n");

fs::path Utf8Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Through the wide path, whatever code page the test runs in.
void WriteAt(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadAt(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(CliBatchOptionsWindows, ListedNamesWithEitherSeparatorAndAnyCharacter) {
  TempDir dir;
  const std::string greek = "\xCE\xB4\xCE\xBF\xCE\xBA.ini";  // not in the ANSI code page of most systems
  fs::create_directories(dir.path() / "in" / "sub");
  WriteBytes((dir.path() / "in" / "sub" / "a.ini").string(), kPlain);
  WriteAt(dir.path() / "in" / Utf8Path(greek), kPlain);
  WriteBytes(dir.file("list.txt"), ToBytes("in\\sub\\a.ini\r\nin/" + greek + "\r\n"));
  RunOptions here;
  here.workingFolder = dir.path().string();
  const RunResult r = RunCfgcodec({"encode", "--files-from", "list.txt", "--output-dir", "out"}, here);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes encoded = LibraryEncode(kPlain, BuiltInScrambleKey());
  EXPECT_EQ(ReadBytes((dir.path() / "out" / "in" / "sub" / "a.ini").string()), encoded);
  EXPECT_EQ(ReadAt(dir.path() / "out" / "in" / Utf8Path(greek)), encoded);
}

TEST(CliBatchOptionsWindows, ExcludePathsUseSlashesWhateverTheWalkJoinsWith) {
  TempDir dir;
  fs::create_directories(dir.path() / "in" / "boards" / "rev2");
  for (const char* name : {"keep.ini", "boards\\rev2\\old.ini", "boards\\rev2\\new.ini"})
    WriteBytes((dir.path() / "in" / name).string(), kPlain);
  const RunResult r = RunCfgcodec({"encode", "-r", "--exclude", "boards/rev?/old.ini", "--dry-run", "--output-dir",
                                   dir.file("out"), dir.file("in")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out(r.out.begin(), r.out.end());
  EXPECT_NE(out.find("keep.ini"), std::string::npos) << out;
  EXPECT_NE(out.find("new.ini"), std::string::npos) << out;
  EXPECT_EQ(out.find("old.ini"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

}  // namespace
