// The cfgcodec program in what only POSIX systems offer: names with line
// breaks, FIFOs and devices at the output, links other users planted at an
// output's name (and at a --beside-suffix name), a terminal on standard
// output, and a standard output that fails (/dev/full).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ProgramRunner.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {


// Away from Windows there is no system code page: a file that is not UTF-8
// is read in Windows-1252 unless --code-page says otherwise.
TEST(CliCodePage, IsWindows1252ByDefault) {
  TempDir dir;
  const std::string file = dir.file("ansi.ini");
  WriteBytes(file, ToBytes("[Caf\xE9]\r\nk=\x80\r\n"));
  const RunResult r = RunCfgcodec({"get", file, "Caf\xC3\xA9", "k"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "\xE2\x82\xAC\n");
}

TEST(CliMessages, ControlCharactersInNamesAreEscapedSoEachFailureStaysOneLine) {
  TempDir dir;
  const std::string odd = dir.file("a\nb\rc.ini");
  const RunResult r = RunCfgcodec({"decode", "-o", dir.file("out"), odd});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cfgcodec: " + dir.file("a\\x0Ab\\x0Dc.ini") +
                       ": cannot read the input: No such file or directory\n");

  WriteBytes(odd, LibraryEncode(ToBytes("a=1\n"), kKey));
  const RunResult check = RunCfgcodec({"check", odd});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, ToBytes(dir.file("a\\x0Ab\\x0Dc.ini") + ": encoded, checksum ok\n"));
}

TEST(CliOutputFolder, DeviceOrFifoAtTheOutputIsRefusedAndStaysInPlace) {
  TempDir dir;
  WriteBytes(dir.file("in"), ToBytes("a=1\n"));
  const std::vector<std::string> targets = dir.makeSpecialFiles();
  for (const std::string& target : targets) {
    const RunResult r = RunCfgcodec({"encode", "-o", target, dir.file("in")});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err, "cfgcodec: " + target + ": the output exists and is not a regular file\n");
  }
  for (const std::string& target : targets) {
    EXPECT_FALSE(std::filesystem::is_regular_file(target)) << target;
  }
  EXPECT_EQ(dir.entries().size(), targets.size() + 1);
}

// Root runs cfgcodec over a folder another user owns: a link that user
// planted at an output's name (the default output, -o, --in-place, set) must
// not let them choose which file root creates or rewrites. Their link to a
// file of their own is followed as before.
struct PlantedLinkCase {
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the user's folder
  const char* link;               // the planted link's name in DIR
  bool toRootsFile;               // names root's file; otherwise a file not yet there
  const char* reason;
};

constexpr char kDangling[] =
    "the output is another user's symbolic link to a file that does not exist; not followed";
constexpr char kForeign[] =
    "the output is another user's symbolic link to a file that user does not own; not followed";

TEST(CliPlantedLinks, AreRefusedWithTheirReasonAndNothingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links another owner";
  const PlantedLinkCase cases[] = {
      {"default decode output", {"decode", "DIR/in.cfg"}, "ConfigDecoder.ini", false, kDangling},
      {"default encode output", {"encode", "DIR/in.ini"}, "ConfigEncoder.ini", true, kForeign},
      {"named output", {"encode", "-o", "DIR/out.cfg", "DIR/in.ini"}, "out.cfg", false, kDangling},
      {"in place", {"encode", "--in-place", "DIR/conf.ini"}, "conf.ini", true, kForeign},
      {"set", {"set", "DIR/conf.ini", "Net", "Host", "x"}, "conf.ini", true, kForeign},
  };
  const Bytes plain = ToBytes("[Net]\nHost=a\n");
  const Bytes roots = ToBytes("[Net]\nHost=root's own\n");
  for (const PlantedLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string dir = scratch.file("user"), rootDir = scratch.file("root");
    std::filesystem::create_directory(dir);
    std::filesystem::create_directory(rootDir);
    WriteBytes(dir + "/in.ini", plain);
    WriteBytes(dir + "/in.cfg", LibraryEncode(plain, BuiltInScrambleKey()));
    const std::string target = rootDir + "/target.ini";
    if (c.toRootsFile) WriteBytes(target, roots);
    const std::string link = dir + "/" + c.link;
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chown(dir.c_str(), kUnprivilegedId, kUnprivilegedId), 0);

    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg.starts_with("DIR/") ? dir + arg.substr(3) : arg);
    const RunResult r = RunCfgcodec(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: " + link + ": " + c.reason + "\n");
    if (c.toRootsFile)
      EXPECT_EQ(ReadBytes(target), roots);
    else
      EXPECT_FALSE(std::filesystem::exists(target)) << "created through the link";
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // The user's link to a file of the user's own is theirs to point.
    WriteBytes(target, roots);
    ASSERT_EQ(::chown(target.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    const RunResult followed = RunCfgcodec(args);
    EXPECT_EQ(followed.status, 0) << followed.err;
    EXPECT_NE(ReadBytes(target), roots);
  }
}

// --beside-suffix: a link at the new name, even one to nothing, or a FIFO,
// takes it; none is followed or replaced and nothing is created through it.
TEST(CliBeside, LinksAndSpecialFilesAtTheNameAreLeftAlone) {
  TempDir dir;
  WriteBytes(dir.file("a.ini"), ToBytes("a=1\n"));
  WriteBytes(dir.file("b.ini"), ToBytes("b=1\n"));
  std::filesystem::create_symlink(dir.file("nowhere.ini"), dir.file("a-encoded.ini"));
  ASSERT_EQ(::mkfifo(dir.file("b-encoded.ini").c_str(), 0600), 0);
  const RunResult r =
      RunCfgcodec({"encode", "--beside-suffix", "-encoded", dir.file("a.ini"), dir.file("b.ini")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).size(), 2u) << r.err;
  EXPECT_NE(r.err.find(dir.file("a-encoded.ini") + ": already exists"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.file("b-encoded.ini") + ": already exists"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("a-encoded.ini")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("b-encoded.ini")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a-encoded.ini", "a.ini", "b-encoded.ini", "b.ini"}));
}

TEST(CliUsage, EncodeRefusesATerminalButDecodeMayWriteToOne) {
  TempDir dir;
  WriteBytes(dir.file("in.ini"), ToBytes("a=b\n"));
  RunOptions terminal;
  terminal.stdoutTerminal = true;
  for (const auto& args : {std::vector<std::string>{"encode", "-o", "-", dir.file("in.ini")},
                           std::vector<std::string>{"encode", "-"}}) {
    const RunResult r = RunCfgcodec(args, terminal);
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("cfgcodec: standard output: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-o"), std::string::npos) << r.err;
  }
  WriteBytes(dir.file("enc"), LibraryEncode(ToBytes("a=b\n"), kKey));
  const RunResult decoded = RunCfgcodec({"decode", "--key", kKeyText, "-o", "-", dir.file("enc")}, terminal);
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"enc", "in.ini"}));
}

// Data, check's verdicts and the help and version text alike: what could not
// be written is a failure, with standard output's reason, never a silent 0.
TEST(CliOutputStream, AFailingStandardOutputIsReported) {
  TempDir dir;
  WriteBytes(dir.file("in.ini"), RandomBytes(100, 9));
  WriteBytes(dir.file("enc"), LibraryEncode(RandomBytes(100, 9), kKey));
  WriteBytes(dir.file("good.cfg"), LibraryEncode(RandomBytes(10, 9), kKey));
  WriteBytes(dir.file("plain.ini"), ToBytes("a=b\n"));
  RunOptions full;
  full.stdoutFile = "/dev/full";
  const std::vector<std::string> runs[] = {
      {"encode", "-o", "-", dir.file("in.ini")},
      {"decode", "--key", kKeyText, "-o", "-", dir.file("enc")},
      {"check", dir.file("good.cfg")},
      {"check", dir.file("good.cfg"), dir.file("plain.ini")},  // unsound as well: still one line
      {"--help"},
      {"decode", "--help"},
      {"--version"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const RunResult r = RunCfgcodec(args, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: standard output: writing the output failed: No space left on device\n");
  }
}

}  // namespace
