// RunInChild and RunOnSmallFilesystem: fork, (unshare the mount namespace and
// mount,) check, and send the verdict back through a pipe.
#include "SmallFilesystem.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

// Runs checks in a forked child, so that mounts, dropped privileges and crashes stay out of the
// test process. Forked returns the child's text and wait status, and Verdict turns the two into
// one string that is empty when the check passed. The three entry points that need privileges do
// their setup in the child first. If a step fails, the child exits with kUnavailableExit, and the
// parent returns false with the reason instead of a verdict. A check must not exit with that
// status itself, since it would be read the same way.
constexpr int kUnavailableExit = 77;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A status of -1 means that no child ran: Forked sets it when pipe or fork fails, and message then
// holds the reason.
struct ChildReport {
  int status = 0;  // as waitpid gives it
  std::string message;
};

// The child writes its verdict to the pipe and leaves with _exit, so nothing of
// the test process (GoogleTest's state, static objects) runs twice.
ChildReport Forked(const std::function<void(int out)>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, std::string("pipe: ") + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {-1, std::string("fork: ") + std::strerror(errno)};
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    body(pipeFds[1]);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildReport report;
  char buffer[512];
  // Read to the end before waiting: a child with more text than the pipe holds blocks in write
  // until someone reads, and waiting first would hang both. The end is seen only once every write
  // end is closed, which is why the parent has closed its own copy.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  while (::waitpid(child, &report.status, 0) < 0 && errno == EINTR) {
  }
  return report;
}

void RunCheck(int out, const std::function<std::string()>& check) {
  std::string failure;
  try {
    failure = check();
  } catch (const std::exception& e) {
    failure = std::string("exception: ") + e.what();
  }
  WriteAll(out, failure);
}

// Text from a child that died is kept in front of the signal or exit status, so partial output is
// not lost.
std::string Verdict(const ChildReport& report) {
  if (report.status == -1) return report.message;
  if (WIFSIGNALED(report.status))
    return report.message + " (check died by signal " + std::to_string(WTERMSIG(report.status)) + ")";
  if (!WIFEXITED(report.status) || WEXITSTATUS(report.status) != 0)
    return report.message + " (check exited with status " +
           std::to_string(WEXITSTATUS(report.status)) + ")";
  return report.message;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& check) {
  return Verdict(Forked([&check](int out) { RunCheck(out, check); }));
}

SmallFilesystemOutcome RunOnSmallFilesystem(const std::string& folder, SmallFilesystemSize size,
                                            const std::function<std::string()>& check) {
  const ChildReport report = Forked([&](int out) {
    auto unavailable = [out](const char* step) {
      WriteAll(out, std::string(step) + ": " + std::strerror(errno));
      ::_exit(kUnavailableExit);
    };
    if (::unshare(CLONE_NEWNS) != 0) unavailable("unshare(CLONE_NEWNS)");
    // Keep the mount from propagating back into the parent's namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      unavailable("making / private");
    // For 65536 bytes and 16 inodes this gives "size=65536,nr_inodes=16". Zero inodes leaves that
    // option out, and tmpfs then applies its own default.
    std::string options = "size=" + std::to_string(size.bytes);
    if (size.inodes != 0) options += ",nr_inodes=" + std::to_string(size.inodes);
    if (::mount("cfgcodec-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      unavailable("mounting a tmpfs");
    RunCheck(out, check);
  });
  if (WIFEXITED(report.status) && WEXITSTATUS(report.status) == kUnavailableExit)
    return {false, report.message};
  return {true, Verdict(report)};
}

SmallFilesystemOutcome RunInPrivateMounts(const std::function<std::string()>& prepare,
                                          const std::function<std::string()>& check) {
  const ChildReport report = Forked([&](int out) {
    auto unavailable = [out](const std::string& why) {
      WriteAll(out, why);
      ::_exit(kUnavailableExit);
    };
    if (::unshare(CLONE_NEWNS) != 0)
      unavailable(std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno));
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      unavailable(std::string("making / private: ") + std::strerror(errno));
    // prepare runs in the same child as the check, after / is made private, so its mounts are
    // visible to the check but not to the parent. Any text it returns counts as unavailable, not
    // as a failed check.
    if (const std::string failed = prepare(); !failed.empty()) unavailable(failed);
    RunCheck(out, check);
  });
  if (WIFEXITED(report.status) && WEXITSTATUS(report.status) == kUnavailableExit)
    return {false, report.message};
  return {true, Verdict(report)};
}

SmallFilesystemOutcome RunAsUnprivileged(const std::function<std::string()>& check) {
  const ChildReport report = Forked([&](int out) {
    const gid_t id = kUnprivilegedId;
    // The user id must change last, because without root's privileges the process could no longer
    // clear its groups or change its group id.
    if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
      WriteAll(out, std::string("cannot become an unprivileged user: ") + std::strerror(errno));
      ::_exit(kUnavailableExit);
    }
    RunCheck(out, check);
  });
  if (WIFEXITED(report.status) && WEXITSTATUS(report.status) == kUnavailableExit)
    return {false, report.message};
  return {true, Verdict(report)};
}
