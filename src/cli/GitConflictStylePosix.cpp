// POSIX side of asking git for merge.conflictStyle: git looked up along the
// absolute folders of $PATH only (a relative one names a folder of the
// repository, whose files anyone who made it may have put there), started
// with posix_spawn and words of our own, standard input and error on
// /dev/null, its output read up to a bound.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "GitConflictStyle.h"
#include "SpawnPosix.h"

extern char** environ;

namespace cfgcodec {

namespace {

// Far more than any style's name; what comes after is not read.
constexpr std::size_t kMostOutput = 4096;

std::optional<std::string> FindGit() {
  const std::string search = ProgramSearchPath();
  for (std::size_t start = 0; start <= search.size();) {
    std::size_t colon = search.find(':', start);
    if (colon == std::string::npos) colon = search.size();
    const std::string_view folder(search.data() + start, colon - start);
    start = colon + 1;
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += "git";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<GitConfigReply> AskGitForConflictStyle() {
  const std::optional<std::string> git = FindGit();
  if (!git) return std::nullopt;
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
  Descriptor reading(ends[0]), writing(ends[1]);
  SpawnFileActions actions;
  if (!actions.ok() || ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
      ::posix_spawn_file_actions_adddup2(actions.get(), writing.get(), 1) != 0 ||
      ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0) != 0)
    return std::nullopt;
  std::array<std::string, 4> words{"git", "config", "--get", "merge.conflictStyle"};
  std::array<char*, 5> argv{words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, git->c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return std::nullopt;
  writing.Close();
  GitConfigReply reply{-1, {}};
  std::array<char, 1024> buffer{};
  while (reply.output.size() < kMostOutput) {
    const ssize_t got = ::read(reading.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    reply.output.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // Past the bound git may be left writing: without a reader it ends.
  reading.Close();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  reply.status = WEXITSTATUS(status);
  return reply;
}

}  // namespace cfgcodec
