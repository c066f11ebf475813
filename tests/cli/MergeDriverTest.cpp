// merge-driver as git runs it, on every system (under Wine for Windows, where
// git does not run: the driver alone, on Windows-style CRLF files): a clean
// merge of settings a line merge would conflict on, written back encoded; a
// real conflict marked with CRLF markers and exit status 1; a damaged side
// named by %P and its side, with status 2 and the current version untouched.
// Nothing but the current version is left in the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
