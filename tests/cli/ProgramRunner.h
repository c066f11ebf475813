// Runs the real cfgcodec program as a child process: arguments, environment,
// working folder, limits and standard input in; exit status and both outputs
// back. Also the library's encoding, which the program's output must match.
// Terminals, file size and open-file limits and other builds of the program
// exist on POSIX only: elsewhere asking for them throws, so a test that needs
// them belongs to a POSIX-only file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

// The key the cases encode with, as a number and as --key's text.
inline constexpr std::uint32_t kKey = 0x1234ABCDu;
inline constexpr char kKeyText[] = "0x1234ABCD";

// A small settings file with POSIX line ends, as the batch cases write many of.
inline const Bytes kBoardPlain = ToBytes("[Board]\nName=X1\n");

// Bytes as text, for comparisons that print readably.
inline std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

struct RunOptions {
  std::optional<Bytes> input;               // fed through a pipe; the null device otherwise
  std::map<std::string, std::string> env;   // set on top of ours, CFGCODEC_KEY always unset first
  std::string workingFolder;                // empty: the test's own
  std::string stdoutFile;                   // write standard output here instead of capturing it
  bool stdoutTerminal = false;              // standard output is a pseudo-terminal; what reaches it (a few KiB at
                                            // most, read once the program has ended) is still `out`
  bool stderrTerminal = false;              // standard error is one; what reaches it is still `err`
  std::optional<std::uint64_t> fileSizeLimit;  // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  std::optional<std::uint64_t> openFileLimit;  // RLIMIT_NOFILE (ulimit -n)
  std::string program;                      // another build of the program to run; empty: cfgcodec
};

struct RunResult {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  Bytes out;
  std::string err;
};

RunResult RunCfgcodec(const std::vector<std::string>& args, const RunOptions& options = {});

// What the codec library writes for `plain` with `key`: the reference every
// encoded output of the program must match byte for byte.
Bytes LibraryEncode(const Bytes& plain, std::uint32_t key);

// The system's text for what went wrong opening `path` for reading (a missing
// file, a missing folder on its way): what cfgcodec must show after its own
// reason, in the system's words, whatever the system.
std::string OpenFailureText(const std::string& path);

// Lines of `text` without their line ends.
std::vector<std::string> Lines(const std::string& text);
