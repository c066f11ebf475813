// Names of the program's own descriptors on the command line (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N and kin): the standard streams in their role,
// a refusal with status 2 otherwise, and never a file made or replaced in
// their place. Cases that name /dev/std* run under a private copy of /dev, so
// a fault cannot replace the machine's own links.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ProgramRunner.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

// In `args`, `feed` and the expectations, "PLAIN" and "ENC" stand for a plain
// file and its encoded form (as paths in arguments, as bytes elsewhere).
struct NameCase {
  const char* name;
  std::vector<std::string> args;
  const char* feed;      // standard input: "PLAIN", "ENC" or nullptr for none
  int status;
  const char* out;       // expected standard output
  const char* err;       // expected standard error
};

struct Material {
  TempDir dir;
  Bytes plain = ToBytes("[Board]\nName=X1\nTimeout=30\n");
  Bytes encoded = LibraryEncode(plain, BuiltInScrambleKey());
  Material() {
    WriteBytes(dir.file("plain.ini"), plain);
    WriteBytes(dir.file("enc.cfg"), encoded);
  }
  Bytes BytesFor(const char* text) const {
    if (text == nullptr) return {};
    const std::string t = text;
    return t == "PLAIN" ? plain : t == "ENC" ? encoded : ToBytes(t);
  }
};

std::string Shown(const Bytes& bytes) {
  if (bytes.size() > 200) return std::to_string(bytes.size()) + " bytes";
  // Built by appending: GCC 12 at -O3 takes `"\"" + std::string(...)` for an
  // overlapping copy and warns (-Wrestrict), a false positive.
  std::string shown(1, '"');
  shown.append(bytes.begin(), bytes.end());
  shown += '"';
  return shown;
}

// Runs one case; returns what differed from the expectation, empty when it held.
// The scratch folder must hold only the two inputs afterwards.
std::string RunNameCase(const NameCase& c, const Material& m) {
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(arg == "PLAIN" ? m.dir.file("plain.ini") : arg == "ENC" ? m.dir.file("enc.cfg") : arg);
  RunOptions options;
  if (c.feed != nullptr) options.input = m.BytesFor(c.feed);
  const RunResult r = RunCfgcodec(args, options);

  std::ostringstream failures;
  if (r.status != c.status) failures << " status " << r.status << " instead of " << c.status << ";";
  if (r.out != m.BytesFor(c.out))
    failures << " standard output " << Shown(r.out) << " instead of " << Shown(m.BytesFor(c.out)) << ";";
  if (ToBytes(r.err) != m.BytesFor(c.err))
    failures << " standard error " << Shown(ToBytes(r.err)) << " instead of " << Shown(m.BytesFor(c.err)) << ";";
  const std::vector<std::string> entries = m.dir.entries();
  if (entries != std::vector<std::string>{"enc.cfg", "plain.ini"})
    failures << " scratch folder holds " << EntriesText(entries) << ";";
  const std::string text = failures.str();
  return text.empty() ? text : std::string(c.name) + ":" + text + "\n";
}

constexpr char kNumberedProcess[] =
    ": names a descriptor of a process given by its number, not a file; give a file name or -\n";
constexpr char kOtherDescriptor[] =
    ": names a descriptor other than standard input, output or error; give a file name or -\n";

std::string Refused(const std::string& path, const std::string& reason) {
  return "cfgcodec: " + path + reason;
}

// Names that the system cannot turn into files: safe to try on the real /dev
// and /proc, whatever the program does with them.
TEST(CliDescriptorNames, ProcAndFdNamesAreTheStandardStreamsInTheirRole) {
  const std::string otherOut = Refused("/proc/self/fd/5", kOtherDescriptor);
  const std::string leadingZero = Refused("/dev/fd/01", kOtherDescriptor);
  const std::string notANumber = Refused("/proc/self/fd/x", kOtherDescriptor);
  const std::string hugeNumber = Refused("/dev/fd/99999999999999999999", kOtherDescriptor);
  const std::string otherIn = Refused("/dev/fd/3", kOtherDescriptor);
  const std::string stdinOut = Refused("/dev/fd/0", ": names standard input, which cannot be an output\n");
  const std::string stdoutIn = Refused("/proc/self/fd/1", ": names standard output, which cannot be an input\n");
  const std::string stderrIn = Refused("/dev/fd/2", ": names standard error, which cannot be an input\n");
  // Another process's descriptor would be taken through its open file, not a
  // path: a deleted file's name ("/x (deleted)") would become a new file.
  const std::string initOut = "cfgcodec: /proc/1/fd/1" + std::string(kNumberedProcess);
  const std::string numberedIn = "cfgcodec: /proc/1/task/1/fd/0" + std::string(kNumberedProcess);
  const NameCase cases[] = {
      {"decode to /dev/fd/1", {"decode", "-o", "/dev/fd/1", "ENC"}, nullptr, 0, "PLAIN", ""},
      {"encode to /proc/self/fd/1", {"encode", "-o", "/proc/self/fd/1", "PLAIN"}, nullptr, 0, "ENC", ""},
      {"slashes and dots", {"decode", "-o", "//proc/./self/fd//1", "ENC"}, nullptr, 0, "PLAIN", ""},
      {"thread-self", {"decode", "-o", "/proc/thread-self/fd/1", "ENC"}, nullptr, 0, "PLAIN", ""},
      {"decode to /dev/fd/2", {"decode", "-o", "/dev/fd/2", "ENC"}, nullptr, 0, "", "PLAIN"},
      {"encode to /proc/self/fd/2", {"encode", "-o", "/proc/self/fd/2", "PLAIN"}, nullptr, 0, "", "ENC"},
      {"decode from /dev/fd/0", {"decode", "-o", "-", "/dev/fd/0"}, "ENC", 0, "PLAIN", ""},
      // Standard input without -o writes standard output, as "-" does.
      {"encode from /proc/self/fd/0", {"encode", "/proc/self/fd/0"}, "PLAIN", 0, "ENC", ""},
      {"check /proc/self/fd/0", {"check", "/proc/self/fd/0"}, "ENC", 0,
       "standard input: encoded, checksum ok\n", ""},
      {"both streams named", {"decode", "-o", "/dev/fd/1", "/dev/fd/0"}, "ENC", 0, "PLAIN", ""},
      {"other descriptor as output", {"decode", "-o", "/proc/self/fd/5", "ENC"}, nullptr, 2, "", otherOut.c_str()},
      {"leading zero", {"decode", "-o", "/dev/fd/01", "ENC"}, nullptr, 2, "", leadingZero.c_str()},
      {"not a number", {"encode", "-o", "/proc/self/fd/x", "PLAIN"}, nullptr, 2, "", notANumber.c_str()},
      {"past any descriptor", {"encode", "-o", "/dev/fd/99999999999999999999", "PLAIN"}, nullptr, 2, "",
       hugeNumber.c_str()},
      {"other descriptor as input", {"decode", "-o", "-", "/dev/fd/3"}, nullptr, 2, "", otherIn.c_str()},
      {"other descriptor to check", {"check", "ENC", "/dev/fd/3"}, nullptr, 2, "", otherIn.c_str()},
      {"standard input as output", {"encode", "-o", "/dev/fd/0", "PLAIN"}, "PLAIN", 2, "", stdinOut.c_str()},
      {"standard output as input", {"decode", "-o", "-", "/proc/self/fd/1"}, nullptr, 2, "", stdoutIn.c_str()},
      {"standard error to check", {"check", "/dev/fd/2"}, nullptr, 2, "", stderrIn.c_str()},
      {"a numbered process's descriptor as output", {"decode", "-o", "/proc/1/fd/1", "ENC"}, nullptr, 2, "",
       initOut.c_str()},
      {"a numbered process's descriptor as input", {"decode", "-o", "-", "/proc/1/task/1/fd/0"}, nullptr, 2, "",
       numberedIn.c_str()},
  };
  const Material material;
  for (const NameCase& c : cases) EXPECT_EQ(RunNameCase(c, material), "");
}

// Standard error as the output follows standard output's rules: encoded bytes
// are refused on a terminal there, and go there when only standard output is one.
TEST(CliDescriptorNames, StandardErrorAsOutputRefusesATerminalToo) {
  const Material m;
  RunOptions errTerminal;
  errTerminal.stderrTerminal = true;
  const RunResult refused = RunCfgcodec({"encode", "-o", "/proc/self/fd/2", m.dir.file("plain.ini")}, errTerminal);
  EXPECT_EQ(refused.status, 2);
  ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_EQ(refused.err.rfind("cfgcodec: standard error: is a terminal", 0), 0u) << refused.err;
  EXPECT_TRUE(refused.out.empty());

  RunOptions outTerminal;
  outTerminal.stdoutTerminal = true;
  const RunResult written = RunCfgcodec({"encode", "-o", "/dev/fd/2", m.dir.file("plain.ini")}, outTerminal);
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(ToBytes(written.err), m.encoded);
}

// ---------------------------------------------------------------------------
// /dev/stdin, /dev/stdout and /dev/stderr, and the default output beside an
// input in /dev. The child that runs them sees a tmpfs over /dev, in its own
// mount namespace, holding the usual links and a null device: whatever the
// program does there, the machine's /dev stays as it was.

constexpr char kUnavailable[] = "unavailable: ";

struct DevEntry {
  const char* name;
  const char* link;  // nullptr: the null device
};

constexpr DevEntry kDevEntries[] = {
    {"fd", "/proc/self/fd"},
    {"null", nullptr},
    {"stderr", "/proc/self/fd/2"},
    {"stdin", "/proc/self/fd/0"},
    {"stdout", "/proc/self/fd/1"},
};

// Runs `check` in a child under a private /dev; empty when it held, the reason
// after kUnavailable when the system allows no such namespace.
std::string WithPrivateDev(const std::function<std::string()>& check) {
  return RunInChild([&check]() -> std::string {
    auto unavailable = [](const char* step) {
      return std::string(kUnavailable) + step + ": " + std::strerror(errno);
    };
    if (::unshare(CLONE_NEWNS) != 0) return unavailable("unshare(CLONE_NEWNS)");
    // Keep the new /dev from propagating back. Source and type are ignored
    // here; strings rather than null pointers keep memcheck quiet.
    if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
      return unavailable("making / private");
    if (::mount("cfgcodec-dev", "/dev", "tmpfs", MS_NOSUID, "size=1m,mode=0755") != 0)
      return unavailable("mounting a tmpfs over /dev");
    for (const DevEntry& entry : kDevEntries) {
      const std::string path = std::string("/dev/") + entry.name;
      const int made = entry.link != nullptr ? ::symlink(entry.link, path.c_str())
                                             : ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
      if (made != 0) return unavailable(entry.link != nullptr ? "making a link in /dev" : "making /dev/null");
    }
    std::string failures = check();
    // The links are still links to the same places, and nothing joined them.
    for (const DevEntry& entry : kDevEntries) {
      const fs::path path = fs::path("/dev") / entry.name;
      std::error_code error;
      const bool isLink = fs::is_symlink(fs::symlink_status(path, error));
      if (entry.link != nullptr && (!isLink || fs::read_symlink(path, error).string() != entry.link))
        failures += path.string() + " is no longer a link to " + entry.link + "\n";
      if (entry.link == nullptr && !fs::is_character_file(fs::symlink_status(path, error)))
        failures += path.string() + " is no longer a device\n";
    }
    const std::vector<std::string> entries = FolderEntries("/dev");
    if (entries != std::vector<std::string>{"fd", "null", "stderr", "stdin", "stdout"})
      failures += "/dev holds " + EntriesText(entries) + "\n";
    return failures;
  });
}

TEST(CliDescriptorNames, DevNamesReachTheStreamsAndStayLinks) {
  const std::string stdinOut = Refused("/dev/stdin", ": names standard input, which cannot be an output\n");
  const std::string stdoutIn = Refused("/dev/stdout", ": names standard output, which cannot be an input\n");
  const std::string stderrIn = Refused("/dev/stderr", ": names standard error, which cannot be an input\n");
  const NameCase cases[] = {
      {"decode to /dev/stdout", {"decode", "-o", "/dev/stdout", "ENC"}, nullptr, 0, "PLAIN", ""},
      {"encode to /dev/stdout", {"encode", "-o", "/dev/stdout", "PLAIN"}, nullptr, 0, "ENC", ""},
      {"decode to /dev/stderr", {"decode", "-o", "/dev/stderr", "ENC"}, nullptr, 0, "", "PLAIN"},
      {"decode /dev/stdin to /dev/stdout", {"decode", "-o", "/dev/stdout", "/dev/stdin"}, "ENC", 0, "PLAIN", ""},
      // Without -o the output is standard output, not ConfigDecoder.ini in /dev.
      {"decode /dev/stdin, default output", {"decode", "/dev/stdin"}, "ENC", 0, "PLAIN", ""},
      {"encode /dev/stdin, default output", {"encode", "/dev/stdin"}, "PLAIN", 0, "ENC", ""},
      {"check /dev/stdin", {"check", "/dev/stdin"}, "ENC", 0, "standard input: encoded, checksum ok\n", ""},
      {"/dev/stdin as output", {"decode", "-o", "/dev/stdin", "ENC"}, nullptr, 2, "", stdinOut.c_str()},
      {"/dev/stdout as input", {"decode", "-o", "-", "/dev/stdout"}, nullptr, 2, "", stdoutIn.c_str()},
      {"/dev/stderr to check", {"check", "/dev/stderr"}, nullptr, 2, "", stderrIn.c_str()},
  };
  const Material material;
  const std::string failures = WithPrivateDev([&]() {
    std::string text;
    for (const NameCase& c : cases) text += RunNameCase(c, material);
    return text;
  });
  if (failures.starts_with(kUnavailable)) GTEST_SKIP() << failures;
  EXPECT_EQ(failures, "");
}

}  // namespace
