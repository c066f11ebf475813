// The batch options for lists and previews, on every system: --files-from
// (with -0, from a file or standard input), --exclude, --dry-run and
// --summary, through the real program. Links, inodes and the progress line
// on a terminal are Linux's (BatchOptionsPosixTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "CaseNames.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Paths.h"

using namespace cfgcodec;
using namespace std::string_literals;

namespace fs = std::filesystem;

namespace {

// Every entry under `root` by its path relative to it ('/' between parts):
// a file's bytes and modification time, a folder (ending in '/') only by
// its name.
struct Entry {
  Bytes bytes;
  // Stays at its default for a folder, while for a file it shows a rewrite even when the bytes
  // came out the same.
  fs::file_time_type modified;
  // Comparing two snapshots rests on this: the maps are equal only if the same names exist with
  // equal entries.
  bool operator==(const Entry&) const = default;
};

// The folder must exist, as the iterator throws otherwise. A test that expects no output therefore
// takes the snapshot of the parent, where a new folder shows up as one more key.
std::map<std::string, Entry> Snapshot(const fs::path& root) {
  std::map<std::string, Entry> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The generic form has '/' on Windows too, so one expected list serves every system. The copy
    // below is needed because a u8string does not convert to a std::string.
    const std::u8string rel = entry.path().lexically_relative(root).generic_u8string();
    const std::string name(rel.begin(), rel.end());
    if (entry.is_directory())
      tree[name + "/"] = {};
    else
      tree[name] = {ReadBytes(entry.path().string()), fs::last_write_time(entry.path())};
  }
  return tree;
}

// The names come in the map's byte order, so expected lists must be sorted the same way. A
// folder's "in/" stands just before "in/a.ini".
std::vector<std::string> Names(const std::map<std::string, Entry>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, entry] : tree) names.push_back(name);
  return names;
}

// A tree with files the options leave out: a backup, folders named cache,
// and an old file at a known place.
void MakeTree(const fs::path& in) {
  // Each file holds its own name, so an output written from the wrong input has the wrong bytes.
  for (const std::string name : {"a.ini", "a.bak", "sub/b.ini", "sub/cache/c.ini", "cache/d.ini",
                                 "boards/rev2/old.ini", "boards/rev2/new.ini"}) {
    fs::create_directories((in / name).parent_path());
    WriteBytes((in / name).string(), ToBytes("[File]\nName=" + name + "\n"));
  }
}

// Reads the plain file when called, so the input must still be there and unchanged after the run.
Bytes Encoded(const fs::path& plain) { return LibraryEncode(ReadBytes(plain.string()), BuiltInScrambleKey()); }

// A name as the batch shows it: its parts joined by the system's rule.
std::string Shown(std::initializer_list<const char*> parts) {
  std::string path;
  for (const char* part : parts) path = platform::JoinPath(path, part);
  return path;
}

TEST(CliBatchFilesFrom, RelativeNamesKeepTheirPathUnderTheOutputFolder) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  // Mixes the spellings a list may hold: a plain relative name, one with "./" and a CR LF end, an
  // empty line, and an absolute name.
  WriteBytes(dir.file("list.txt"), ToBytes("in/a.ini\n./in/sub/b.ini\r\n\n" + dir.file("in/cache/d.ini") + "\n"));
  RunOptions here;
  here.workingFolder = dir.path().string();
  const RunResult r = RunCfgcodec({"encode", "--files-from", "list.txt", "--output-dir", "out"}, here);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto out = Snapshot(dir.path() / "out");
  // The "./" leaves no trace in the output path, and the empty line gives neither an output nor a
  // message.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"d.ini", "in/", "in/a.ini", "in/sub/", "in/sub/b.ini"}))
      << "an absolute name gets only its name";
  EXPECT_EQ(out.at("in/a.ini").bytes, Encoded(dir.path() / "in/a.ini"));
  EXPECT_EQ(out.at("in/sub/b.ini").bytes, Encoded(dir.path() / "in/sub/b.ini"));
  EXPECT_EQ(out.at("d.ini").bytes, Encoded(dir.path() / "in/cache/d.ini"));
}

TEST(CliBatchFilesFrom, NulSeparatedNamesFromStandardInputBesideTheArguments) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  RunOptions here;
  here.workingFolder = dir.path().string();
  // The `s` suffix keeps the whole literal. Without it the string would end at the first NUL and
  // the list would hold one name.
  here.input = ToBytes("in/a.ini\0in/boards/rev2/new.ini\0"s);
  const RunResult r = RunCfgcodec(
      {"encode", "--files-from", "-", "-0", "--output-dir", "out", dir.file("in/sub/b.ini")}, here);
  ASSERT_EQ(r.status, 0) << r.err;
  // The listed names keep their "in/" path, while the absolute argument gives only "b.ini". Both
  // kinds of input go into one batch.
  EXPECT_EQ(Names(Snapshot(dir.path() / "out")),
            (std::vector<std::string>{"b.ini", "in/", "in/a.ini", "in/boards/", "in/boards/rev2/",
                                      "in/boards/rev2/new.ini"}));
}

TEST(CliBatchFilesFrom, AListedFolderIsWalkedWithRecursiveOnly) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  WriteBytes(dir.file("list.txt"), ToBytes("in/boards\nin/a.ini\n"));
  RunOptions here;
  here.workingFolder = dir.path().string();
  // Without -r, as `find` lists folders beside their files: a line, and the rest done.
  RunResult r = RunCfgcodec({"encode", "--files-from", "list.txt", "--output-dir", "out0"}, here);
  EXPECT_EQ(r.status, 0);
  // The list says "in/boards", but the message shows the name joined by the system's rule, hence
  // Shown().
  EXPECT_EQ(r.err, "cfgcodec: " + Shown({"in", "boards"}) + ": is a folder; skipped (give -r to walk it)\n");
  EXPECT_EQ(Names(Snapshot(dir.path() / "out0")), (std::vector<std::string>{"in/", "in/a.ini"}));
  // Only the folder is listed now, so every output of the second run must come from walking it.
  WriteBytes(dir.file("list.txt"), ToBytes("in/boards\n"));
  r = RunCfgcodec({"encode", "-r", "--files-from", "list.txt", "--output-dir", "out"}, here);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(Snapshot(dir.path() / "out")),
            (std::vector<std::string>{"in/", "in/boards/", "in/boards/rev2/", "in/boards/rev2/new.ini",
                                      "in/boards/rev2/old.ini"}));
}

// The arguments are relative names because the table is built before any temporary folder exists.
// The test runs them with that folder as the working folder.
struct ListFailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  // Only the start is compared, since what follows may be the system's own error text.
  const char* says;  // the start of standard error
};

class CliBatchListFailure : public ::testing::TestWithParam<ListFailureCase> {};

TEST_P(CliBatchListFailure, SaysWhyAndWritesNothing) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  WriteBytes(dir.file("list.txt"), ToBytes("in/a.ini\n"));
  // Taken after the list is written and over the whole temporary folder, so even an empty "out"
  // left by a failed run breaks the comparison.
  const auto before = Snapshot(dir.path());
  RunOptions here;
  here.workingFolder = dir.path().string();
  const RunResult r = RunCfgcodec(GetParam().args, here);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_TRUE(r.err.starts_with(GetParam().says)) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// Status 2 is for arguments that do not fit together, 1 for a file that cannot be read. In the
// last row "*.ini" comes after a complete --exclude, so it is an input, and the error naming it
// proves that the option took only "*.bak".
const ListFailureCase kListFailureCases[] = {
    {"missing_list", {"encode", "--files-from", "none.txt", "--output-dir", "out"}, 1,
     "cfgcodec: none.txt: cannot open the list of files: "},
    {"null_without_a_list", {"encode", "-0", "--output-dir", "out", "in/a.ini"}, 2, "cfgcodec: "},
    {"no_input_and_no_list", {"encode", "--output-dir", "out"}, 2, "cfgcodec: INPUT is required"},
    {"list_without_a_destination", {"encode", "--files-from", "list.txt"}, 2, "cfgcodec: several inputs"},
    {"exclude_takes_one_pattern", {"encode", "--exclude", "*.bak", "*.ini", "--output-dir", "out"}, 1,
     "cfgcodec: *.ini: cannot read the input"},
};
INSTANTIATE_TEST_SUITE_P(Cases, CliBatchListFailure, ::testing::ValuesIn(kListFailureCases),
                         CaseName<ListFailureCase>);

TEST(CliBatchExclude, LeavesOutNamesAndPathsAndDoesNotWalkAnExcludedFolder) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  // The path pattern starts at "boards", not "in/boards": for a walked folder, paths are matched
  // from below the folder given as the argument. "cache" holds no '/' and so drops both cache/ and
  // sub/cache/. The option is given in both its forms, with a space and with '='.
  const RunResult r = RunCfgcodec({"encode", "-r", "--exclude", "*.bak", "--exclude=cache", "--exclude",
                                   "boards/rev?/old.ini", "--output-dir", dir.file("out"), dir.file("in")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Names(Snapshot(dir.path() / "out")),
            (std::vector<std::string>{"a.ini", "boards/", "boards/rev2/", "boards/rev2/new.ini", "sub/",
                                      "sub/b.ini"}));
}

TEST(CliBatchExclude, AppliesToListedNamesByTheirPathBelowTheWorkingFolder) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  WriteBytes(dir.file("list.txt"), ToBytes("in/a.ini\nin/a.bak\nin/sub/b.ini\nin/cache/d.ini\n"));
  RunOptions here;
  here.workingFolder = dir.path().string();
  const RunResult r = RunCfgcodec(
      {"encode", "--files-from", "list.txt", "--exclude", "*.bak", "--exclude", "in/sub/*", "--output-dir", "out"},
      here);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(Snapshot(dir.path() / "out")),
            (std::vector<std::string>{"in/", "in/a.ini", "in/cache/", "in/cache/d.ini"}));
}

TEST(CliBatchDryRun, TellsWhatWouldBeWrittenOrReplacedAndChangesNothing) {
  TempDir dir;
  MakeTree(dir.path() / "in");
  fs::create_directories(dir.path() / "out");
  // The older output makes a.ini a replacement. The other two names are free and are told as
  // written.
  WriteBytes(dir.file("out/a.ini"), ToBytes("an older output\n"));
  const auto before = Snapshot(dir.path());
  const RunResult r = RunCfgcodec({"encode", "-r", "--dry-run", "--exclude", "cache", "--exclude", "boards",
                                   "--output-dir", dir.file("out"), dir.file("in")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(std::string(r.out.begin(), r.out.end()));
  // Sorted so that the test does not depend on the order in which files are told. "would replace"
  // then comes before both "would write" lines.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"would replace " + platform::JoinPath(dir.file("out"), "a.ini"),
                                             "would write " + platform::JoinPath(dir.file("out"), "a.bak"),
                                             "would write " + platform::JoinPath(dir.file("out"), Shown({"sub", "b.ini"}))}));
  // Covers folders too: creating out/sub for the output that was only announced would add a key.
  EXPECT_EQ(Snapshot(dir.path()), before) << "the dry run wrote something";
}

// Whether a file is already encoded can only be known from its bytes, so a dry run has to read the
// inputs. Each run here gets one encoded and one plain file, except the last, whose input is
// missing.
TEST(CliBatchDryRun, MakesTheDecisionsThatNeedTheInputs) {
  TempDir dir;
  const Bytes plain = ToBytes("[Plain]\n");
  WriteBytes(dir.file("enc.cfg"), LibraryEncode(plain, BuiltInScrambleKey()));
  WriteBytes(dir.file("plain.ini"), plain);
  const auto before = Snapshot(dir.path());

  // Decoding a plain file fails, unless --skip-plain leaves it alone.
  RunResult r = RunCfgcodec({"decode", "--dry-run", "--in-place", dir.file("enc.cfg"), dir.file("plain.ini")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("plain.ini") + ": not an encoded configuration file\n");
  // The failure of plain.ini does not keep enc.cfg from being announced.
  EXPECT_EQ(r.out, ToBytes("would replace " + dir.file("enc.cfg") + "\n"));
  r = RunCfgcodec({"decode", "--dry-run", "--in-place", "--skip-plain", dir.file("enc.cfg"), dir.file("plain.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ToBytes("would replace " + dir.file("enc.cfg") + "\n"));
  // --skip-encoded leaves the sound encoded file alone.
  r = RunCfgcodec({"encode", "--dry-run", "--in-place", "--skip-encoded", dir.file("enc.cfg"), dir.file("plain.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ToBytes("would replace " + dir.file("plain.ini") + "\n"));
  // A missing input fails as it would in the batch.
  r = RunCfgcodec({"encode", "--dry-run", "--output-dir", dir.file("out"), dir.file("none.ini")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("cfgcodec: " + dir.file("none.ini") + ": ")) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// "cfgcodec: N files done, N skipped, N failed, N bytes in S s"; the seconds
// only by their form.
const std::regex kSummary(R"(cfgcodec: (\d+) files done, (\d+) skipped, (\d+) failed, (\d+) bytes in \d+\.\d\d s)");

TEST(CliBatchSummary, OneLineOfTotalsAtTheEndWhenStandardErrorIsNoTerminal) {
  TempDir dir;
  const Bytes plainA = ToBytes("[A]\nx=1\n"), plainB = ToBytes("[B]\ny=22\n");
  const Bytes encodedA = LibraryEncode(plainA, BuiltInScrambleKey()), encodedB = LibraryEncode(plainB, BuiltInScrambleKey());
  WriteBytes(dir.file("a.cfg"), encodedA);
  WriteBytes(dir.file("b.cfg"), encodedB);
  WriteBytes(dir.file("plain.ini"), plainA);
  // One input for each way a file can end: a.cfg and b.cfg are done, plain.ini is skipped and
  // none.cfg fails. That gives the totals 2, 1 and 1 checked below.
  const std::vector<std::string> args{"decode", "--summary", "--skip-plain", "--output-dir", dir.file("out"),
                                      dir.file("a.cfg"), dir.file("b.cfg"), dir.file("plain.ini"), dir.file("none.cfg")};
  // The same arguments run dry and then for real, and both must give the same totals. The decoded
  // file checked after the loop can only come from the second run.
  for (const bool dryRun : {true, false}) {
    std::vector<std::string> run = args;
    if (dryRun) run.push_back("--dry-run");
    const RunResult r = RunCfgcodec(run);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.err);
    // One line for the failure and one for the totals. The skipped file is counted but gets no
    // line of its own.
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_TRUE(lines[0].starts_with("cfgcodec: " + dir.file("none.cfg") + ": ")) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, kSummary)) << lines[1];
    EXPECT_EQ(m[1], "2");
    EXPECT_EQ(m[2], "1");
    EXPECT_EQ(m[3], "1");
    // Counts the encoded input, not the decoded output. The plain texts are 8 and 9 bytes and
    // encoding adds 6 to each, so the total is 14 + 15 = 29, where the output would give 17.
    EXPECT_EQ(m[4], std::to_string(encodedA.size() + encodedB.size())) << "the bytes read from the files done";
  }
  EXPECT_EQ(ReadBytes(dir.file("out/b.cfg")), plainB);

  // Without --summary a clean batch says nothing.
  const RunResult quiet = RunCfgcodec({"decode", "--output-dir", dir.file("out2"), dir.file("a.cfg"), dir.file("b.cfg")});
  // Both inputs are sound, so standard error must stay empty: the totals appear only when asked
  // for.
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
