/*
 * Runs the git executable as a child process, with no shell in between, and hands back its exit
 * status and standard output. GitMergeFile writes the three texts into the caller's folder and has
 * RunGit start git on them; RunGit reads a pipe until it closes and then waits for the child. The
 * exit status decides between a clean merge, a conflicted one and no answer. The file names are
 * fixed, so two calls on the same folder must not overlap.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

#include "GitMergeFile.h"

extern char** environ;

namespace {

// More than git prints for any input the fuzzer makes (a few kilobytes).
constexpr std::size_t kMostOutput = std::size_t{16} << 20;

void Write(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Owns one descriptor, -1 standing for none, so the early returns of RunGit close the pipe too.
// Copying is deleted because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// This process's environment without git's own settings, and with no system
// or user configuration for git to read.
std::vector<std::string> GitEnvironment() {
  std::vector<std::string> variables;
  for (char** at = environ; *at != nullptr; ++at)
    if (std::strncmp(*at, "GIT_", 4) != 0) variables.emplace_back(*at);
  variables.emplace_back("GIT_CONFIG_NOSYSTEM=1");
  variables.emplace_back("GIT_CONFIG_GLOBAL=/dev/null");
  return variables;
}

// Runs git with `words` after its name; its exit status (-1: not started or
// not ended normally) and its standard output.
int RunGit(const std::vector<std::string>& words, std::string& output) {
  std::array<int, 2> pipe{};
  if (::pipe2(pipe.data(), O_CLOEXEC) != 0) return -1;
  Descriptor reading(pipe[0]), writing(pipe[1]);
  // The child carries these out in the order added. The copy made on descriptor 1 does not inherit
  // close-on-exec, so it stays open in git while the pipe's own two descriptors close.
  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), writing.get(), 1);
  ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), words.begin(), words.end());
  // These pointers reach into the strings of argv, which must stay unchanged until git is started;
  // the list ends with a null pointer.
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);
  std::vector<std::string> environment = GitEnvironment();
  std::vector<char*> env;
  for (std::string& variable : environment) env.push_back(variable.data());
  env.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, "git", actions.get(), nullptr, args.data(), env.data()) != 0) return -1;
  // The parent's writing end has to close before the reading starts: while it is open, read never
  // reports the end of the output and the loop would hang.
  writing.Reset();
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(reading.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Past the limit the bytes are still read but dropped, so git does not block on a full pipe
    // and can exit.
    if (output.size() < kMostOutput) output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool GitCanRun() {
  std::string output;
  return RunGit({"--version"}, output) == 0;
}

std::optional<GitMergeFileResult> GitMergeFile(const TempDir& dir, std::string_view base, std::string_view ours,
                                               std::string_view theirs) {
  const std::string basePath = dir.file("base"), oursPath = dir.file("ours"), theirsPath = dir.file("theirs");
  Write(basePath, base);
  Write(oursPath, ours);
  Write(theirsPath, theirs);
  GitMergeFileResult result{};
  // The files go in the order ours, base, theirs, unlike this function's parameters, and the
  // labels follow that same order.
  const int status = RunGit({"merge-file", "-p", "-L", "ours", "-L", "base", "-L", "theirs", "--", oursPath, basePath,
                             theirsPath},
                            result.text);
  // 1 to 127: that many conflicts; above: an error, such as binary texts.
  if (status < 0 || status > 127) return std::nullopt;
  result.clean = status == 0;
  return result;
}
