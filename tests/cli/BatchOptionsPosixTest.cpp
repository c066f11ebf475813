// The batch options on Linux: --files-from's names counted as walked (links
// skipped, a name below a folder link refused, any byte but NUL in a name
// with -0), an excluded folder not walked at all, a dry run that leaves every
// inode as it was, and the progress line, shown on a terminal only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;
using namespace std::string_literals;

namespace fs = std::filesystem;

namespace {


TEST(CliBatchFilesFromLinks, ListedNamesCountAsWalked) {
  TempDir dir;
  fs::create_directories(dir.path() / "in" / "real");
  WriteBytes(dir.file("in/real/a.ini"), kBoardPlain);
  WriteBytes(dir.file("in/line\nbreak.ini"), kBoardPlain);
  fs::create_symlink("real/a.ini", dir.path() / "in" / "link.ini");
  fs::create_directory_symlink("real", dir.path() / "in" / "folderlink");
  RunOptions here;
  here.workingFolder = dir.path().string();
  here.input = ToBytes("in/real/a.ini\0in/line\nbreak.ini\0in/link.ini\0in/folderlink/a.ini\0"s);

  RunResult r = RunCfgcodec({"encode", "--files-from", "-", "--null", "--output-dir", "out"}, here);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> got = Lines(r.err);
  const std::set<std::string> lines(got.begin(), got.end());
  EXPECT_EQ(lines, (std::set<std::string>{
                       "cfgcodec: in/link.ini: is a symbolic link; skipped (give --follow-links to read links to files)",
                       "cfgcodec: in/folderlink/a.ini: is a symbolic link, or lies below one; not followed"}))
      << r.err;
  EXPECT_EQ(ReadBytes(dir.file("out/in/real/a.ini")), LibraryEncode(kBoardPlain, BuiltInScrambleKey()));
  EXPECT_EQ(ReadBytes(dir.file("out/in/line\nbreak.ini")), LibraryEncode(kBoardPlain, BuiltInScrambleKey()));
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "in" / "link.ini"));

  // --follow-links reads the link to a file; the folder link stays refused.
  r = RunCfgcodec({"encode", "--files-from", "-", "-0", "--follow-links", "--output-dir", "out2"}, here);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: in/folderlink/a.ini: is a symbolic link, or lies below one; not followed\n");
  EXPECT_EQ(ReadBytes(dir.file("out2/in/link.ini")), LibraryEncode(kBoardPlain, BuiltInScrambleKey()));
}

// Names that would do something if any of them reached a shell or a format
// string: listed with -0 and written beside themselves, each is a name and
// nothing else, and nothing runs.
TEST(CliBatchHostileNames, ListedAndBesideNamesAreOnlyNames) {
  const std::vector<std::string> names = {"$(touch ran).ini", "`touch ran`.ini", "q'uo\"te.ini", "%s%n%x.ini",
                                          "-o.ini", "new\nline.ini", "semi;touch ran.ini"};
  TempDir dir;
  fs::create_directory(dir.path() / "in");
  std::string list;
  for (const std::string& name : names) {
    WriteBytes(dir.file("in/" + name), kBoardPlain);
    list += "in/" + name + '\0';
  }
  RunOptions here;
  here.workingFolder = dir.path().string();
  here.input = ToBytes(list);
  RunResult r = RunCfgcodec({"encode", "--files-from", "-", "-0", "--output-dir", "out"}, here);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> beside{"encode", "--beside-suffix", "-encoded", "--"};
  for (const std::string& name : names) beside.push_back("in/" + name);
  r = RunCfgcodec(beside, here);
  ASSERT_EQ(r.status, 0) << r.err;

  const Bytes encoded = LibraryEncode(kBoardPlain, BuiltInScrambleKey());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(dir.file("out/in/" + name)), encoded);
    const std::string stem = name.substr(0, name.size() - 4);
    EXPECT_EQ(ReadBytes(dir.file("in/" + stem + "-encoded.ini")), encoded);
  }
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().filename(), "ran") << "a name ran as a command";
    ++entries;
  }
  // in/ with the inputs and their copies beside them; out/ and out/in/ with the
  // outputs.
  EXPECT_EQ(entries, 1 + 2 * names.size() + 2 + names.size());
}

TEST(CliBatchExcludeTree, AnExcludedFolderIsNotEvenRead) {
  TempDir dir;
  fs::create_directories(dir.path() / "in" / "private");
  WriteBytes(dir.file("in/a.ini"), kBoardPlain);
  // Walked, this folder would give a line for its link and one for its FIFO.
  fs::create_symlink("/etc/passwd", dir.path() / "in" / "private" / "link.ini");
  ASSERT_EQ(::mkfifo(dir.file("in/private/fifo").c_str(), 0600), 0);
  const RunResult r =
      RunCfgcodec({"encode", "-r", "--exclude", "priv*", "--output-dir", dir.file("out"), dir.file("in")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FolderEntries(dir.path() / "out"), std::vector<std::string>{"a.ini"});
}

// What a dry run could change about an entry: its inode, size, mode, link
// count and times (the change time moves with any change to the inode).
using Identity = std::tuple<ino_t, off_t, mode_t, nlink_t, long, long, long, long>;

std::map<std::string, Identity> Inodes(const fs::path& root) {
  std::map<std::string, Identity> inodes;
  const auto add = [&](const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed: " + path.string());
    inodes[path.lexically_relative(root).string()] = {st.st_ino, st.st_size, st.st_mode, st.st_nlink,
                                                      st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                                                      st.st_ctim.tv_nsec};
  };
  add(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry.path());
  return inodes;
}

TEST(CliBatchDryRunInodes, EveryInodeStaysAsItWas) {
  TempDir dir;
  fs::create_directories(dir.path() / "in" / "sub");
  fs::create_directories(dir.path() / "out");
  WriteBytes(dir.file("in/a.ini"), kBoardPlain);
  WriteBytes(dir.file("in/sub/b.ini"), kBoardPlain);
  WriteBytes(dir.file("out/a.ini"), ToBytes("older\n"));
  const auto before = Inodes(dir.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encode", "-r", "--dry-run", "--output-dir", dir.file("out"), dir.file("in")},
        std::vector<std::string>{"encode", "-r", "--dry-run", "--in-place", dir.file("in")}}) {
    const RunResult r = RunCfgcodec(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(std::string(r.out.begin(), r.out.end())).size(), 2u);
  }
  EXPECT_EQ(Inodes(dir.path()), before);
}

// The paced build pauses 50 ms after each file: 40 files on one worker take
// two seconds at least, past the second after which the line first shows.
RunResult PacedBatch(const TempDir& dir, bool terminal, const std::vector<std::string>& more = {}) {
  static int runs = 0;
  std::vector<std::string> args{"encode", "-j", "1", "--no-sync", "-r", "--output-dir",
                                dir.file("out" + std::to_string(runs++)), dir.file("in")};
  args.insert(args.end(), more.begin(), more.end());
  RunOptions options;
  options.program = CFGCODEC_PACED_PROGRAM;
  options.stderrTerminal = terminal;
  return RunCfgcodec(args, options);
}

TEST(CliBatchProgress, ShowsOnATerminalOnlyAndIsWipedBeforeTheSummary) {
  TempDir dir;
  fs::create_directories(dir.path() / "in");
  for (int i = 0; i < 40; ++i) WriteBytes(dir.file("in/f" + std::to_string(i) + ".ini"), kBoardPlain);

  const RunResult shown = PacedBatch(dir, true, {"--summary"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // "\rcfgcodec: N/40 files, 0.0 MiB", padded, wiped with spaces, and then
  // --summary's line on a line of its own.
  const std::size_t summary = shown.err.rfind("\rcfgcodec: 40 files done, 0 skipped, 0 failed, ");
  ASSERT_NE(summary, std::string::npos) << shown.err;
  EXPECT_TRUE(shown.err.ends_with(" s\n")) << shown.err;
  const std::string progress = shown.err.substr(0, summary);
  EXPECT_TRUE(progress.starts_with("\rcfgcodec: ")) << shown.err;
  EXPECT_NE(progress.find("/40 files, 0.0 MiB"), std::string::npos) << shown.err;
  EXPECT_EQ(progress.find('\n'), std::string::npos) << shown.err;
  EXPECT_TRUE(progress.ends_with(" ")) << "the line is wiped: " << shown.err;

  const RunResult piped = PacedBatch(dir, false);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "") << "no progress line without a terminal";
  const RunResult quiet = PacedBatch(dir, true, {"--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
