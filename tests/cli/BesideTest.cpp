// encode and decode --beside-suffix as users run them, on every system: the
// outputs beside their inputs, a name already taken never replaced (the other
// inputs still done), and the combinations refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramRunner.h"
#include "TempDir.h"

namespace {

constexpr char kTaken[] = ": already exists; not replaced (move it away or rename it first)\n";

TEST(CliBeside, EachOutputBesideItsInputInBothDirections) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  const Bytes plain = ToBytes("[Board]\nName=a\n");
  const Bytes other = ToBytes("[Board]\nName=b\n");
  const Bytes encoded = LibraryEncode(plain, kKey);
  WriteBytes(dir.file("a.ini"), plain);
  WriteBytes(dir.file("sub/b.cfg"), other);
  WriteBytes(dir.file("c.cfg"), encoded);

  RunResult r = RunCfgcodec({"encode", "--key", kKeyText, "--beside-suffix", "-encoded", dir.file("a.ini"),
                             dir.file("sub/b.cfg")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(dir.file("a-encoded.ini")), encoded);
  EXPECT_EQ(ReadBytes(dir.file("sub/b-encoded.cfg")), LibraryEncode(other, kKey));

  // From the input's folder, by a bare name, as a desktop entry may run it.
  RunOptions here;
  here.workingFolder = dir.path().string();
  r = RunCfgcodec({"decode", "--key", kKeyText, "--beside-suffix", "-decoded", "c.cfg"}, here);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("c-decoded.cfg")), plain);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a-encoded.ini", "a.ini", "c-decoded.cfg", "c.cfg", "sub"}));
}

// What stands at an output's name stays as it was, a file or a folder; the
// failure names it and the inputs after it are still done.
TEST(CliBeside, ATakenNameIsNeverReplaced) {
  TempDir dir;
  const Bytes plain = ToBytes("x=1\n");
  const Bytes mine = ToBytes("my own notes\n");
  WriteBytes(dir.file("a.ini"), plain);
  WriteBytes(dir.file("a-encoded.ini"), mine);
  WriteBytes(dir.file("b.ini"), plain);
  std::filesystem::create_directory(dir.path() / "b-encoded.ini");
  WriteBytes(dir.file("c.ini"), plain);

  const RunResult r = RunCfgcodec({"encode", "--key", kKeyText, "--beside-suffix", "-encoded", dir.file("a.ini"),
                                   dir.file("b.ini"), dir.file("c.ini")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("a-encoded.ini") + kTaken + "cfgcodec: " + dir.file("b-encoded.ini") +
                       kTaken);
  EXPECT_EQ(ReadBytes(dir.file("a-encoded.ini")), mine);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "b-encoded.ini"));
  EXPECT_EQ(ReadBytes(dir.file("c-encoded.ini")), LibraryEncode(plain, kKey));
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"a-encoded.ini", "a.ini", "b-encoded.ini", "b.ini", "c-encoded.ini", "c.ini"}));
}

// A plain file to decode, or a missing input, fails with its reason and
// leaves no output; --skip-plain leaves the plain one alone.
TEST(CliBeside, FailedInputsLeaveNothingBeside) {
  TempDir dir;
  WriteBytes(dir.file("plain.ini"), ToBytes("x=1\n"));
  RunResult r = RunCfgcodec({"decode", "--beside-suffix", "-decoded", dir.file("plain.ini"), dir.file("gone.cfg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("plain.ini") + ": not an encoded configuration file\ncfgcodec: " +
                       dir.file("gone.cfg") + ": cannot read the input: " + OpenFailureText(dir.file("gone.cfg")) +
                       "\n");
  r = RunCfgcodec({"decode", "--skip-plain", "--beside-suffix", "-decoded", dir.file("plain.ini")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;  // before the input
};

TEST(CliBeside, RefusedCombinationsAndSuffixesWriteNothing) {
  const RefusedCase cases[] = {
      {"with -o", {"--beside-suffix", "-e", "-o", "out.ini"}},
      {"with --output-dir", {"--beside-suffix", "-e", "--output-dir", "out"}},
      {"with --in-place", {"--beside-suffix", "-e", "--in-place"}},
      {"with -r", {"--beside-suffix", "-e", "-r"}},
      {"with --files-from", {"--beside-suffix", "-e", "--files-from", "list"}},
      {"with --exclude", {"--beside-suffix", "-e", "--exclude", "*.bak"}},
      {"with --dry-run", {"--beside-suffix", "-e", "--dry-run"}},
      {"with --summary", {"--beside-suffix", "-e", "--summary"}},
      {"an empty suffix", {"--beside-suffix", ""}},
      {"a suffix with a folder", {"--beside-suffix", "/../x"}},
      {"a suffix with a backslash", {"--beside-suffix", "\\x"}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.file("a.ini"), ToBytes("x=1\n"));
    std::vector<std::string> args{"encode"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("a.ini");
    RunOptions here;
    here.workingFolder = dir.path().string();
    const RunResult r = RunCfgcodec(args, here);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.ini"});
  }
  RunOptions piped;
  piped.input = ToBytes("x=1\n");
  const RunResult r = RunCfgcodec({"encode", "--beside-suffix", "-e", "-"}, piped);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "cfgcodec: standard input: has no folder to write beside; give -o OUTPUT\n");
}

}  // namespace

namespace {

// Explorer's "Encode a copy" (--refuse-encoded): a file that already begins
// as an encoded one, sound or damaged, gets no copy and a line saying what
// it is; a plain file beside them is still encoded. Without the option any
// file is encoded, as the command line always did.
TEST(CliBeside, RefuseEncodedLeavesEncodedFilesSoundOrDamagedUncopied) {
  TempDir dir;
  const Bytes plain = ToBytes("[Board]\nName=a\n");
  const Bytes sound = LibraryEncode(plain, kKey);
  Bytes damaged = sound;
  damaged.back() ^= 0x01;
  const Bytes truncated(sound.begin(), sound.begin() + 3);
  struct Case {
    const char* name;
    Bytes content;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"sound.cfg", sound, "already encoded, checksum ok"},
      {"damaged.cfg", damaged, "already encoded, checksum mismatch"},
      {"short.cfg", truncated, "already encoded, header truncated"},
  };
  std::vector<std::string> args = {"encode", "--key", kKeyText, "--beside-suffix", "-encoded", "--refuse-encoded"};
  std::string expected;
  for (const Case& c : cases) {
    WriteBytes(dir.file(c.name), c.content);
    args.push_back(dir.file(c.name));
    expected += "cfgcodec: " + dir.file(c.name) + ": " + c.said +
                "; not encoded again (decode it first to make a new copy)\n";
  }
  WriteBytes(dir.file("plain.ini"), plain);
  args.push_back(dir.file("plain.ini"));

  RunResult r = RunCfgcodec(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(ReadBytes(dir.file("plain-encoded.ini")), sound);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"damaged.cfg", "plain-encoded.ini", "plain.ini", "short.cfg",
                                                     "sound.cfg"}));

  // The command line without the option encodes what it is given.
  r = RunCfgcodec({"encode", "--key", kKeyText, "--beside-suffix", "-encoded", dir.file("sound.cfg")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("sound-encoded.cfg")), LibraryEncode(sound, kKey));

  // Only with --beside-suffix, the form the menu entry runs.
  r = RunCfgcodec({"encode", "--key", kKeyText, "--refuse-encoded", "-o", dir.file("x.cfg"), dir.file("plain.ini")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.cfg")));
}

}  // namespace
