// Faults the cfgcodec program must survive: being killed while it replaces a
// large output, a file size limit, inputs that are not regular files, and odd
// paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <optional>

#include "CaseNames.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> TemporaryFiles(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& name : dir.entries())
    if (name.starts_with(".cfgcodec-")) names.push_back(name);
  return names;
}

std::uint64_t SizeOr0(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// How much of its new output the running program `pid` has written into
// `folder`: the size of the file it holds open there. The file may have no
// name yet (the system's unnamed temporary files) or a named temporary one.
std::uint64_t BytesBeingWritten(pid_t pid, const fs::path& folder) {
  const fs::path descriptors = fs::path("/proc") / std::to_string(pid) / "fd";
  const std::string prefix = folder.string() + "/";
  std::uint64_t largest = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error || !target.string().starts_with(prefix)) continue;
    const std::string name = target.string().substr(prefix.size());
    if (!name.starts_with("#") && !name.starts_with(".cfgcodec-")) continue;
    largest = std::max(largest, SizeOr0(entry.path()));
  }
  return largest;
}

// Starts cfgcodec with `args`, its outputs going nowhere and CFGCODEC_KEY unset,
// with at most `openFiles` descriptors when given.
pid_t Start(const std::vector<std::string>& args, std::optional<rlim_t> openFiles = std::nullopt) {
  std::vector<std::string> argv{CFGCODEC_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t child = ::fork();
  if (child == 0) {
    if (openFiles) {
      const rlimit limit{*openFiles, *openFiles};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    }
    const int nowhere = ::open("/dev/null", O_RDWR);
    ::dup2(nowhere, STDIN_FILENO);
    ::dup2(nowhere, STDOUT_FILENO);
    ::dup2(nowhere, STDERR_FILENO);
    ::unsetenv(kScrambleKeyVariable);
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  return child;
}

// ---------------------------------------------------------------------------
// SIGKILL while a large output replaces an existing one, at several points of
// the write: the moment the new file appears, a quarter, half and nearly all of
// it written. Afterwards the output is byte for byte the old file or the
// complete new one. The new file has no name while it is written, so a kill
// then leaves nothing; only a kill in the instant between naming it and the
// rename can leave a temporary file, and that never stands at the output's name.

struct KillCase {
  const char* name;
  const char* subcommand;
};

class KilledWhileWriting : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledWhileWriting, OutputIsTheOldOrTheCompleteNewFile) {
  const bool decode = std::string(GetParam().subcommand) == "decode";
  TempDir dir;
  const std::string plain = dir.file("plain.ini");
  const std::string encoded = dir.file("encoded.cfg");
  const std::string expected = dir.file("expected");
  WriteBytes(plain, RandomBytes(32u << 20, 31));
  ASSERT_TRUE(TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), BuiltInScrambleKey()).ok());
  const std::string input = decode ? encoded : plain;
  if (decode)
    fs::copy_file(plain, expected);
  else
    fs::copy_file(encoded, expected);
  const Bytes newBytes = ReadBytes(expected);
  const Bytes oldBytes = RandomBytes(3u << 20, 32);
  const std::string output = dir.file("output.cfg");

  int landedMidWrite = 0;
  for (const double fraction : {0.0, 0.25, 0.5, 0.95}) {
    WriteBytes(output, oldBytes);
    const auto threshold = static_cast<std::uint64_t>(fraction * static_cast<double>(newBytes.size()));
    const pid_t child = Start({GetParam().subcommand, "-o", output, input});
    ASSERT_GT(child, 0);
    bool killed = false;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      const std::uint64_t written = BytesBeingWritten(child, dir.path());
      if (written > 0 && written >= threshold) {
        ::kill(child, SIGKILL);
        killed = true;
        ::waitpid(child, &status, 0);
        break;
      }
    }
    const bool diedByKill = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    landedMidWrite += killed && diedByKill;
    if (!diedByKill) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << fraction;
    }

    const Bytes after = ReadBytes(output);
    EXPECT_TRUE(after == oldBytes || after == newBytes)
        << "killed at " << fraction << ": " << after.size() << " bytes, neither old nor new";
    for (const std::string& name : TemporaryFiles(dir)) fs::remove(dir.path() / name);
  }
  // Without one kill in the act the test proved nothing.
  EXPECT_GE(landedMidWrite, 1);
  std::printf("%s: %d of 4 kills landed while the new file was written\n", GetParam().name,
              landedMidWrite);
}

const KillCase kKillCases[] = {{"encode", "encode"}, {"decode", "decode"}};
INSTANTIATE_TEST_SUITE_P(Cases, KilledWhileWriting, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------
// SIGKILL while a batch replaces files in place. One worker and a limit of 64
// open files make groups of about twenty in name order: the first groups are
// committed by the time the last file, a large one, is being written, and the
// kill lands in that write at several points. Afterwards every file is its old
// or its complete new self, and no temporary file is left.

TEST(BatchKilledWhileWriting, EveryFileIsTheOldOrTheCompleteNewOne) {
  TempDir dir;
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "board%02d.ini", i);
    files.emplace_back(dir.file(name), ToBytes("[Board]\nNumber=" + std::to_string(i) + "\n"));
  }
  files.emplace_back(dir.file("zz-large.ini"), RandomBytes(32u << 20, 33));
  std::vector<Bytes> encoded;
  for (const auto& [path, plain] : files) encoded.push_back(LibraryEncode(plain, BuiltInScrambleKey()));

  int landedMidWrite = 0;
  for (const double fraction : {0.0, 0.5, 0.95}) {
    for (const auto& [path, plain] : files) WriteBytes(path, plain);
    const auto threshold = std::max<std::uint64_t>(
        1u << 20, static_cast<std::uint64_t>(fraction * static_cast<double>(encoded.back().size())));
    const pid_t child = Start({"encode", "--in-place", "-r", "-j", "1", dir.path().string()}, 64);
    ASSERT_GT(child, 0);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (BytesBeingWritten(child, dir.path()) >= threshold) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        break;
      }
    }
    landedMidWrite += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    int renewed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const Bytes after = ReadBytes(files[i].first);
      EXPECT_TRUE(after == files[i].second || after == encoded[i]) << files[i].first << " at " << fraction;
      renewed += after == encoded[i];
    }
    if (WIFSIGNALED(status)) {
      EXPECT_GT(renewed, 0) << "no group was committed before the kill";
    }
    EXPECT_EQ(TemporaryFiles(dir), std::vector<std::string>{}) << fraction;
  }
  EXPECT_GE(landedMidWrite, 1);
}

// ---------------------------------------------------------------------------
// More files than the open-file limit (ulimit -n) lets a process hold at once.
TEST(CliBatchLimits, ABatchLargerThanTheOpenFileLimitIsDoneWhole) {
  TempDir dir;
  constexpr int kFiles = 300;
  fs::create_directories(dir.path() / "in");
  for (int i = 0; i < kFiles; ++i)
    WriteBytes(dir.file("in/f" + std::to_string(i) + ".ini"), ToBytes("[F]\nn=" + std::to_string(i) + "\n"));
  RunOptions options;
  options.openFileLimit = 64;
  const RunResult r = RunCfgcodec({"encode", "-j", "8", "-r", "--output-dir", dir.file("out"), dir.file("in")}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  int matching = 0;
  for (int i = 0; i < kFiles; ++i)
    matching += ReadBytes(dir.file("out/f" + std::to_string(i) + ".ini")) ==
                LibraryEncode(ToBytes("[F]\nn=" + std::to_string(i) + "\n"), BuiltInScrambleKey());
  EXPECT_EQ(matching, kFiles);
}

// ---------------------------------------------------------------------------
// A file size limit below the output's size (ulimit -f): the write fails with
// the system's reason and status 1 instead of SIGXFSZ ending the program
// without a word, and an existing output keeps its old bytes. For standard
// input to standard output the limit meets the temporary copy.

struct SizeLimitCase {
  const char* name;
  const char* subcommand;
  bool fromStandardInput;
  bool toStandardOutput;
  const char* subject;  // what the message names: "OUT" for the output file
};

class SizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(SizeLimit, WriteFailsWithAMessageAndKeepsTheOldOutput) {
  const SizeLimitCase& c = GetParam();
  constexpr rlim_t kLimit = 64 * 1024;
  TempDir dir;
  const Bytes plain = RandomBytes(4 * kLimit, 41);
  const bool decode = std::string(c.subcommand) == "decode";
  const Bytes input = decode ? LibraryEncode(plain, BuiltInScrambleKey()) : plain;
  const Bytes oldOutput = ToBytes("the old output, kept\n");
  WriteBytes(dir.file("in"), input);
  WriteBytes(dir.file("out"), oldOutput);

  RunOptions options;
  options.fileSizeLimit = kLimit;
  options.env["TMPDIR"] = dir.path().string();
  if (c.fromStandardInput) options.input = input;
  const RunResult r = RunCfgcodec({c.subcommand, "-o", c.toStandardOutput ? "-" : dir.file("out"),
                                   c.fromStandardInput ? "-" : dir.file("in")},
                                  options);
  EXPECT_EQ(r.status, 1);
  const std::string subject = std::string(c.subject) == "OUT" ? dir.file("out") : c.subject;
  EXPECT_EQ(r.err.rfind("cfgcodec: " + subject + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out.size() << " bytes on standard output";
  EXPECT_EQ(ReadBytes(dir.file("out")), oldOutput);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "out"}));
}

const SizeLimitCase kSizeLimitCases[] = {
    {"encode_file_to_file", "encode", false, false, "OUT"},
    {"decode_file_to_file", "decode", false, false, "OUT"},
    {"encode_stdin_to_file", "encode", true, false, "OUT"},
    {"decode_stdin_to_stdout", "decode", true, true, "standard input"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SizeLimit, ::testing::ValuesIn(kSizeLimitCases),
                         [](const ::testing::TestParamInfo<SizeLimitCase>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------
// Inputs that are not regular files, in every subcommand and to every kind of
// output: one line naming the input, status 1, nothing written anywhere, and
// no hang (CTest's timeout would end one).

struct OddInput {
  const char* name;
  std::optional<std::string> (*make)(const TempDir& dir);
};

std::optional<std::string> Fifo(const TempDir& dir) {
  const std::string path = dir.file("fifo");
  return ::mkfifo(path.c_str(), 0600) == 0 ? std::optional(path) : std::nullopt;
}

std::optional<std::string> Socket(const TempDir& dir) {
  const std::string path = dir.file("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound ? std::optional(path) : std::nullopt;
}

std::optional<std::string> Device(const char* path) {
  return ::access(path, R_OK) == 0 ? std::optional<std::string>(path) : std::nullopt;
}

const OddInput kOddInputs[] = {
    {"fifo_without_writer", Fifo},
    {"socket", Socket},
    {"zero_device", [](const TempDir&) { return Device("/dev/zero"); }},
    {"null_device", [](const TempDir&) { return Device("/dev/null"); }},
    {"random_device", [](const TempDir&) { return Device("/dev/urandom"); }},
};

class OddInputTest : public ::testing::TestWithParam<OddInput> {};

TEST_P(OddInputTest, EveryModeFailsWithOneLineAndWritesNothing) {
  TempDir dir;
  const std::optional<std::string> input = GetParam().make(dir);
  if (!input) GTEST_SKIP() << "cannot make this kind of input here";
  const bool inScratchFolder = fs::path(*input).parent_path() == dir.path();
  const std::string line = "cfgcodec: " + *input + ": not a regular file\n";
  const std::vector<std::vector<std::string>> runs = {
      {"encode", "-o", dir.file("out"), *input},
      {"decode", "-o", dir.file("out"), *input},
      {"encode", "-o", "-", *input},
      {"decode", "-o", "-", *input},
      {"check", *input},
  };
  const std::vector<std::string> before = dir.entries();
  for (const auto& args : runs) {
    const RunResult r = RunCfgcodec(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[args.size() - 2];
    EXPECT_EQ(r.err, line) << args[0] << " " << args[args.size() - 2];
    EXPECT_TRUE(r.out.empty()) << args[0] << " " << args[args.size() - 2];
    EXPECT_EQ(dir.entries(), before) << args[0] << " " << args[args.size() - 2];
  }
  // The default output beside the input, where that is our scratch folder.
  if (inScratchFolder) {
    for (const char* subcommand : {"encode", "decode"}) {
      const RunResult r = RunCfgcodec({subcommand, *input});
      EXPECT_EQ(r.status, 1) << subcommand;
      EXPECT_EQ(r.err, line) << subcommand;
      EXPECT_EQ(dir.entries(), before) << subcommand;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddInputTest, ::testing::ValuesIn(kOddInputs),
                         [](const ::testing::TestParamInfo<OddInput>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------
// Odd paths on the command line: names with spaces, non-ASCII and line breaks
// round-trip, in a folder with an odd name too, including the default output
// beside the input; a name that starts with a dash is an option unless it is
// written as a path or follows "--"; names past the system's limit fail with
// its reason.

class OddPaths : public ::testing::Test {
 protected:
  TempDir dir;
  const Bytes content = ToBytes("[Odd]\nPath=yes\n");
};

TEST_F(OddPaths, OddNamesRoundTripWithExplicitAndDefaultOutputs) {
  const std::string folder = dir.file("f\xC3\xB6lder with spaces");
  fs::create_directory(folder);
  const std::string names[] = {"my config.ini", "\xE8\xA8\xAD\xE5\xAE\x9A.ini", "line\nbreak.ini",
                               std::string(NAME_MAX, 'n')};
  for (const std::string& name : names) {
    const std::string input = folder + "/" + name;
    const std::string encoded = folder + "/encoded " + name.substr(0, 200);
    WriteBytes(input, content);
    const RunResult e = RunCfgcodec({"encode", "-o", encoded, input});
    ASSERT_EQ(e.status, 0) << e.err;
    const RunResult d = RunCfgcodec({"decode", encoded});  // beside it: ConfigDecoder.ini
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(ReadBytes(folder + "/ConfigDecoder.ini"), content) << name.size();
    const RunResult c = RunCfgcodec({"check", encoded});
    EXPECT_EQ(c.status, 0) << c.err;
    fs::remove(input);
    fs::remove(encoded);
    fs::remove(folder + "/ConfigDecoder.ini");
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OddPaths, LeadingDashNeedsAPathOrDoubleDash) {
  const std::string work = dir.file("work");
  fs::create_directory(work);
  WriteBytes(work + "/-v.ini", content);
  RunOptions inWork;
  inWork.workingFolder = work;

  // As it stands, the name is taken for an option: a usage error, nothing written.
  const RunResult asOption = RunCfgcodec({"encode", "-v.ini"}, inWork);
  EXPECT_EQ(asOption.status, 2);
  EXPECT_EQ(Lines(asOption.err).size(), 1u) << asOption.err;
  EXPECT_EQ(FolderEntries(work), std::vector<std::string>{"-v.ini"});

  // Written as a path, or after "--", it is a file; so is an output named "-o".
  const RunResult asPath = RunCfgcodec({"encode", "-o", "./-o", "./-v.ini"}, inWork);
  ASSERT_EQ(asPath.status, 0) << asPath.err;
  const RunResult afterDashes = RunCfgcodec({"decode", "-o", "back.ini", "--", "-o"}, inWork);
  ASSERT_EQ(afterDashes.status, 0) << afterDashes.err;
  EXPECT_EQ(ReadBytes(work + "/back.ini"), content);
  EXPECT_EQ(FolderEntries(work), (std::vector<std::string>{"-o", "-v.ini", "back.ini"}));
}

// A long ASCII name as error lines show it: its first 126 and last 127 bytes
// around "...", 256 bytes in all.
std::string ShownLong(const std::string& name) {
  if (name.size() <= 256) return name;
  return name.substr(0, 126) + "..." + name.substr(name.size() - 127);
}

TEST_F(OddPaths, NamesPastTheLimitFailWithTheSystemsReason) {
  const std::string plain = dir.file("plain.ini");
  WriteBytes(plain, content);
  const std::string tooLong = dir.file(std::string(NAME_MAX + 1, 'n'));
  const RunResult asInput = RunCfgcodec({"encode", "-o", dir.file("out"), tooLong});
  EXPECT_EQ(asInput.status, 1);
  EXPECT_EQ(asInput.err, "cfgcodec: " + ShownLong(tooLong) + ": cannot read the input: File name too long\n");
  const RunResult asOutput = RunCfgcodec({"encode", "-o", tooLong, plain});
  EXPECT_EQ(asOutput.status, 1);
  EXPECT_EQ(Lines(asOutput.err).size(), 1u) << asOutput.err;
  EXPECT_NE(asOutput.err.find("File name too long"), std::string::npos) << asOutput.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

// A path as long as the system takes (PATH_MAX less its NUL) works for
// every command that reads or replaces it in place, and its error lines
// show it cut to 256 bytes.
TEST_F(OddPaths, TheLongestPathWorksAndShowsShortened) {
  fs::path deep = dir.path();
  while (deep.string().size() < PATH_MAX - 200) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  const std::string longest =
      (deep / std::string(PATH_MAX - 2 - deep.string().size(), 'f')).string();
  ASSERT_EQ(longest.size(), static_cast<std::size_t>(PATH_MAX - 1));
  const std::string plain = dir.file("plain.ini");
  WriteBytes(plain, content);

  ASSERT_EQ(RunCfgcodec({"encode", "-o", longest, plain}).status, 0);
  const RunResult set = RunCfgcodec({"set", "--no-sync", longest, "Odd", "Path", "no"});
  ASSERT_EQ(set.status, 0) << set.err;
  const RunResult get = RunCfgcodec({"get", longest, "Odd", "Path"});
  EXPECT_EQ(get.out, ToBytes("no\n")) << get.err;
  EXPECT_EQ(RunCfgcodec({"unset", "--no-sync", longest, "Odd", "Path"}).status, 0);
  EXPECT_EQ(RunCfgcodec({"show", longest}).out, ToBytes("[Odd]\n"));
  EXPECT_EQ(RunCfgcodec({"encode", "--in-place", "--skip-encoded", longest}).status, 0);
  EXPECT_EQ(RunCfgcodec({"decode", "--in-place", longest}).status, 0);
  EXPECT_EQ(ReadBytes(longest), ToBytes("[Odd]\n"));
  // Named in a --files-from list too; one byte more is no path.
  const std::string list = dir.file("list");
  const std::string out = dir.file("out");
  WriteBytes(list, ToBytes(longest + "\n"));
  const RunResult listed = RunCfgcodec({"encode", "--files-from", list, "--output-dir", out});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(fs::exists(fs::path(out) / fs::path(longest).filename()));
  fs::remove_all(out);
  WriteBytes(list, ToBytes("x\n" + longest + "f\n"));
  const RunResult pastIt = RunCfgcodec({"encode", "--files-from", list, "--output-dir", out});
  EXPECT_EQ(pastIt.status, 1);
  EXPECT_EQ(pastIt.err, "cfgcodec: " + list + ": line 2 of the list of files is longer than the longest path, " +
                            std::to_string(PATH_MAX - 1) + " bytes\n");
  EXPECT_FALSE(fs::exists(out));
  fs::remove(list);

  const RunResult missing = RunCfgcodec({"get", longest, "Odd", "Path"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "cfgcodec: " + ShownLong(longest) + ": no key Path in section [Odd]\n");
  fs::remove(longest);
  EXPECT_TRUE(fs::is_empty(deep));
}

}  // namespace
