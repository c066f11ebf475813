// merge-driver as git runs it, on every system (under Wine for Windows, where
// git does not run: the driver alone, on Windows-style CRLF files): a clean
// merge of settings a line merge would conflict on, written back encoded; a
// real conflict marked with CRLF markers and exit status 1; a damaged side
// named by %P and its side, with status 2 and the current version untouched;
// git (a stand-in first on the PATH) asked the conflict style only when there
// are conflicts, and its diff3 keeping the base. Nothing but the current
// version is left in the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EditSupport.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {


const std::string kBase = "[Network]\r\nTimeout=5\r\nRetries=3\r\n\r\n[Log]\r\nLevel=info\r\n";


struct DriverCase {
  const char* name;
  std::string ours, theirs;
  int status;
  std::string merged;  // the current version's text afterwards
};

TEST(CliMergeDriver, MergesCrlfFilesBySettingAndMarksRealConflicts) {
  const DriverCase cases[] = {
      {"next lines and new keys of one section",
       "[Network]\r\nTimeout=30\r\nRetries=3\r\nNew1=1\r\n\r\n[Log]\r\nLevel=info\r\n",
       "[Network]\r\nTimeout=5\r\nRetries=5\r\nNew2=2\r\n\r\n[Log]\r\nLevel=info\r\n", 0,
       "[Network]\r\nTimeout=30\r\nRetries=5\r\nNew1=1\r\nNew2=2\r\n\r\n[Log]\r\nLevel=info\r\n"},
      {"one setting changed on both sides", "[Network]\r\nTimeout=30\r\nRetries=3\r\n\r\n[Log]\r\nLevel=info\r\n",
       "[Network]\r\nTimeout=90\r\nRetries=3\r\n\r\n[Log]\r\nLevel=debug\r\n", 1,
       "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n=======\r\nTimeout=90\r\n>>>>>>> theirs\r\nRetries=3\r\n\r\n"
       "[Log]\r\nLevel=debug\r\n"},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string base = dir.file("base"), current = dir.file("current"), theirs = dir.file("theirs");
    WriteBytes(base, LibraryEncode(ToBytes(kBase), kKey));
    WriteBytes(current, LibraryEncode(ToBytes(c.ours), kKey));
    WriteBytes(theirs, LibraryEncode(ToBytes(c.theirs), kKey));
    const RunResult r =
        RunCfgcodec({"merge-driver", "--key", kKeyText, "--", base, current, theirs, "7", "conf/device.cfg"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(ReadBytes(current), LibraryEncode(ToBytes(c.merged), kKey))
        << Text(RunCfgcodec({"show", "--key", kKeyText, current}).out);
    if (c.status == 1) {
      EXPECT_NE(r.err.find("conf/device.cfg: conflicting changes"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"base", "current", "theirs"}));
  }
}

TEST(CliMergeDriver, ADamagedSideIsNamedByPathAndSideAndNothingIsWritten) {
  const char* sides[] = {"base", "ours", "theirs"};
  for (std::size_t damaged = 0; damaged < 3; ++damaged) {
    SCOPED_TRACE(sides[damaged]);
    TempDir dir;
    std::vector<std::string> files = {dir.file("base"), dir.file("current"), dir.file("theirs")};
    for (std::size_t i = 0; i < files.size(); ++i) {
      Bytes stored = LibraryEncode(ToBytes(kBase), kKey);
      if (i == damaged) stored.back() ^= 0x01;
      WriteBytes(files[i], stored);
    }
    const Bytes before = ReadBytes(files[1]);
    const RunResult r =
        RunCfgcodec({"merge-driver", "--key", kKeyText, "--", files[0], files[1], files[2], "7", "conf/device.cfg"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("conf/device.cfg: the ") + sides[damaged] + " version: "), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(files[1]), before);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"base", "current", "theirs"}));
  }
}

// The folder holding the stand-in git, beside the fake editor on every system.
std::string StandInGitFolder() {
  return (std::filesystem::path(FakeEditorPath()).parent_path() / "stand-in-git").string();
}

std::string PathWithStandInGit() {
  const char separator = std::filesystem::path::preferred_separator == '\\' ? ';' : ':';
  const char* path = std::getenv("PATH");
  return StandInGitFolder() + (path != nullptr ? separator + std::string(path) : std::string());
}

struct StyleCase {
  const char* name;
  const char* answer;  // what git says merge.conflictStyle is; nullptr: set nowhere
  std::string theirs;
  int status;
  std::string merged;
  bool asked;
};

TEST(CliMergeDriver, AsksGitTheConflictStyleWhenThereAreConflicts) {
  const std::string ours = "[Network]\r\nTimeout=30\r\nRetries=3\r\n\r\n[Log]\r\nLevel=info\r\n";
  const std::string conflicting = "[Network]\r\nTimeout=90\r\nRetries=3\r\n\r\n[Log]\r\nLevel=info\r\n";
  const std::string conflictTail = "Retries=3\r\n\r\n[Log]\r\nLevel=info\r\n";
  const StyleCase cases[] = {
      {"diff3 keeps the base", "diff3", conflicting, 1,
       "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n||||||| base\r\nTimeout=5\r\n=======\r\nTimeout=90\r\n"
       ">>>>>>> theirs\r\n" + conflictTail,
       true},
      {"zdiff3 keeps it too", "zdiff3", conflicting, 1,
       "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n||||||| base\r\nTimeout=5\r\n=======\r\nTimeout=90\r\n"
       ">>>>>>> theirs\r\n" + conflictTail,
       true},
      {"merge shows the sides only", "merge", conflicting, 1,
       "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n=======\r\nTimeout=90\r\n>>>>>>> theirs\r\n" + conflictTail,
       true},
      {"set nowhere", nullptr, conflicting, 1,
       "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n=======\r\nTimeout=90\r\n>>>>>>> theirs\r\n" + conflictTail,
       true},
      {"a clean merge asks nothing", "diff3", kBase, 0, ours, false},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const TempDir records;
    const std::string base = dir.file("base"), current = dir.file("current"), theirs = dir.file("theirs");
    const std::string record = records.file("git-runs");
    WriteBytes(base, ToBytes(kBase));
    WriteBytes(current, ToBytes(ours));
    WriteBytes(theirs, ToBytes(c.theirs));
    RunOptions options;
    options.env["PATH"] = PathWithStandInGit();
    options.env["CFGCODEC_STAND_IN_GIT_RECORD"] = record;
    if (c.answer != nullptr) options.env["CFGCODEC_STAND_IN_GIT_ANSWER"] = c.answer;
    const RunResult r = RunCfgcodec({"merge-driver", "--key", kKeyText, "--", base, current, theirs}, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Text(ReadBytes(current)), c.merged);
    if (c.asked) {
      EXPECT_EQ(Text(ReadBytes(record)), "config --get merge.conflictStyle\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(record));
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"base", "current", "theirs"}));
  }
}

}  // namespace
