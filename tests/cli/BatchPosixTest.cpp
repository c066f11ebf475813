// Batches on Linux: what a walked tree may hold besides files and folders
// (links, FIFOs, unreadable files; links planted by another user have their
// own cases in BatchLinksPosixTest.cpp), a folder link named as an argument,
// the order in which a batch flushes and renames, and the reads and writes
// a small new output takes, seen in the real program's system calls.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../codec/SyscallTrace.h"
#include "CaseNames.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {


TEST(CliBatchTree, LinksFifosAndUnreadableFilesAreHandledFileByFile) {
  TempDir dir;
  const fs::path in = dir.path() / "in";
  fs::create_directories(in / "sub");
  fs::create_directories(dir.path() / "elsewhere");
  WriteBytes((in / "a.ini").string(), kBoardPlain);
  WriteBytes((in / "sub" / "b.ini").string(), kBoardPlain);
  WriteBytes(dir.file("elsewhere/c.ini"), kBoardPlain);
  fs::create_directory_symlink("../elsewhere", in / "folderlink");
  fs::create_symlink("../elsewhere/c.ini", in / "filelink.ini");
  fs::create_symlink("missing.ini", in / "dangling.ini");
  ASSERT_EQ(::mkfifo((in / "fifo").c_str(), 0600), 0);
  // Root reads any file whatever its mode.
  WriteBytes((in / "secret.ini").string(), kBoardPlain);
  ::chmod((in / "secret.ini").c_str(), 0);
  const bool unreadable = ::geteuid() != 0;

  const RunResult r = RunCfgcodec({"encode", "-r", "--output-dir", dir.file("out"), in.string()});
  EXPECT_EQ(r.status, 1);
  std::set<std::string> lines;
  for (const std::string& line : Lines(r.err)) lines.insert(line);
  const std::string skipped = ": is a symbolic link; skipped (give --follow-links to read links to files)";
  std::set<std::string> expected = {
      "cfgcodec: " + (in / "folderlink").string() + skipped,
      "cfgcodec: " + (in / "filelink.ini").string() + skipped,
      "cfgcodec: " + (in / "dangling.ini").string() + skipped,
      "cfgcodec: " + (in / "fifo").string() + ": not a regular file",
  };
  if (unreadable)
    expected.insert("cfgcodec: " + (in / "secret.ini").string() + ": cannot read the input: Permission denied");
  EXPECT_EQ(lines, expected) << r.err;

  const Bytes encoded = LibraryEncode(kBoardPlain, BuiltInScrambleKey());
  EXPECT_EQ(ReadBytes(dir.file("out/a.ini")), encoded);
  EXPECT_EQ(ReadBytes(dir.file("out/sub/b.ini")), encoded);
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "filelink.ini"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "folderlink"));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "fifo"));
  EXPECT_EQ(fs::exists(dir.path() / "out" / "secret.ini"), !unreadable);
}

TEST(CliBatchTree, AFolderLinkNamedAsAnArgumentIsWalked) {
  TempDir dir;
  fs::create_directories(dir.path() / "real" / "sub");
  WriteBytes(dir.file("real/sub/a.ini"), kBoardPlain);
  fs::create_directory_symlink("real", dir.path() / "link");
  const RunResult r = RunCfgcodec({"encode", "-r", "--output-dir", dir.file("out"), dir.file("link")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("out/sub/a.ini")), LibraryEncode(kBoardPlain, BuiltInScrambleKey()));
}

TEST(CliBatchTree, AnOutputFolderReachedThroughALinkIntoTheTreeIsRefused) {
  TempDir dir;
  fs::create_directories(dir.path() / "in");
  WriteBytes(dir.file("in/a.ini"), kBoardPlain);
  fs::create_directory_symlink("in", dir.path() / "alias");
  const RunResult r = RunCfgcodec({"encode", "-r", "--output-dir", dir.file("alias/out"), dir.file("in")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "in" / "out"));
}

// ---------------------------------------------------------------------------
// The order of a batch's calls: in a group, every new file is flushed before
// any gets its name; a new output is linked under its name directly, a
// replacement named and renamed back to back; each folder that got new names
// is flushed once, after them. --no-sync flushes nothing.

struct BatchOrderCase {
  const char* name;
  bool noSync;
};

class CliBatchOrder : public ::testing::TestWithParam<BatchOrderCase> {};

TEST_P(CliBatchOrder, FlushesTheGroupThenRenamesThenFlushesEachFolderOnce) {
  if (!StraceAvailable()) GTEST_SKIP() << "strace (package strace) is needed";
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  for (const std::string folder : {"in", "in/x", "in/y"}) {
    fs::create_directories(root + "/" + folder);
    for (int i = 0; i < 4; ++i) WriteBytes(root + "/" + folder + "/f" + std::to_string(i) + ".ini", kBoardPlain);
  }
  const std::string out = root + "/out", log = dir.file("trace.log");
  const std::string command = TracedCommand(log, "'" CFGCODEC_PROGRAM "' encode -j 4 -r --output-dir '" + out +
                                                     "' '" + root + "/in'" + (GetParam().noSync ? " --no-sync" : ""));
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::vector<TracedCall> calls = ReadTrace(log);
  // Every output is new: each is linked under its name directly, with no
  // temporary name that a kill could leave behind.
  int lastDataFlush = -1, firstPublish = -1, publishes = 0, temporaryNames = 0;
  std::map<std::string, int> lastPublishInto, folderFlushes, folderFlushAt;
  std::map<std::string, std::string> namedBy;  // pid -> the call after its naming must be the rename
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const TracedCall& call = calls[static_cast<std::size_t>(i)];
    if (!call.succeeded) continue;
    if (const auto named = namedBy.find(call.pid); named != namedBy.end()) {
      EXPECT_TRUE(call.name.starts_with("rename")) << "after naming " << named->second << " came " << call.name
                                                   << call.text;
      namedBy.erase(named);
    }
    const std::string path = FirstDescriptorPath(call);
    if (IsFlush(call)) {
      if (path.rfind("/#") != std::string::npos) {
        lastDataFlush = i;
      } else {
        ++folderFlushes[path];
        folderFlushAt[path] = i;
      }
    } else if (call.name == "linkat" && call.text.find("/.cfgcodec-") != std::string::npos) {
      namedBy[call.pid] = call.text;
      ++temporaryNames;
    } else if ((call.name.starts_with("rename") || call.name == "linkat") && !QuotedArguments(call).empty() &&
               QuotedArguments(call).back().starts_with(out + "/")) {
      ++publishes;
      if (firstPublish < 0) firstPublish = i;
      const std::string target = QuotedArguments(call).back();
      lastPublishInto[target.substr(0, target.rfind('/'))] = i;
    }
  }
  EXPECT_EQ(publishes, 12);
  EXPECT_EQ(temporaryNames, 0);
  if (GetParam().noSync) {
    EXPECT_EQ(lastDataFlush, -1);
    EXPECT_TRUE(folderFlushes.empty());
    return;
  }
  ASSERT_GE(lastDataFlush, 0) << "no new file was flushed";
  EXPECT_LT(lastDataFlush, firstPublish) << "a file got its name before the whole group was flushed";
  const std::map<std::string, int> once = {{out, 1}, {out + "/x", 1}, {out + "/y", 1}};
  EXPECT_EQ(folderFlushes, once);
  for (const auto& [folder, at] : lastPublishInto) EXPECT_GT(folderFlushAt[folder], at) << folder;
}

const BatchOrderCase kBatchOrderCases[] = {{"durable", false}, {"no_sync", true}};
INSTANTIATE_TEST_SUITE_P(Cases, CliBatchOrder, ::testing::ValuesIn(kBatchOrderCases), CaseName<BatchOrderCase>);

// A small input is read with one read and its output written with one write,
// the header's checksum in it: no closing read that returns nothing, no
// header written before the payload, no patch of it afterwards. The sizes
// take the empty file, words and a tail, and the largest file still joined
// to its header (64 KiB).
TEST(CliBatchCalls, ASmallNewOutputTakesOneReadAndOneWrite) {
  if (!StraceAvailable()) GTEST_SKIP() << "strace (package strace) is needed";
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  const std::vector<std::size_t> sizes = {0, 1, 7, 4096, 65536};
  fs::create_directories(root + "/in");
  for (std::size_t i = 0; i < sizes.size(); ++i)
    WriteBytes(root + "/in/f" + std::to_string(i) + ".ini", RandomBytes(sizes[i], static_cast<std::uint32_t>(i)));
  const std::string out = root + "/out", log = dir.file("trace.log");
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=read,write,pread64,pwrite64 -o '" +
                              log + "' '" CFGCODEC_PROGRAM "' encode -j 2 -r --no-sync --output-dir '" + out +
                              "' '" + root + "/in'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::map<std::string, int> readsOf;
  int outputWrites = 0, outputPatches = 0;
  for (const TracedCall& call : ReadTrace(log)) {
    const std::string path = FirstDescriptorPath(call);
    if (call.name == "read" && path.starts_with(root + "/in/")) ++readsOf[path];
    // A new output has no name while it is written: strace shows "/out/#inode".
    if (path.starts_with(out + "/#")) {
      outputWrites += call.name == "write";
      outputPatches += call.name == "pwrite64";
    }
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string input = root + "/in/f" + std::to_string(i) + ".ini";
    EXPECT_EQ(readsOf[input], 1) << input << " of " << sizes[i] << " bytes";
    EXPECT_EQ(ReadBytes(out + "/f" + std::to_string(i) + ".ini").size(), sizes[i] + 6);
  }
  EXPECT_EQ(outputWrites, static_cast<int>(sizes.size()));
  EXPECT_EQ(outputPatches, 0);
}

}  // namespace
