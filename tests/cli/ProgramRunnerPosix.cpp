// Starting cfgcodec on POSIX: fork/exec with a poll loop that feeds standard
// input while draining both outputs, so large inputs and outputs cannot
// deadlock on full pipes. Terminals and file size limits are set up here.
#include "ProgramRunner.h"

#include <sys/resource.h>

#include <fcntl.h>
#include <termios.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::vector<std::string> Environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "CFGCODEC_KEY" || options.env.count(name) != 0) continue;
    env.push_back(text);
  }
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A pseudo-terminal's secondary side, opened for one of the child's outputs.
// Raw mode keeps line ends as written, so what arrives can be compared.
struct Terminal {
  int primary = -1;
  int secondary = -1;
  Terminal() {
    primary = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (primary < 0 || ::grantpt(primary) != 0 || ::unlockpt(primary) != 0)
      throw std::runtime_error("no pseudo-terminal");
    secondary = ::open(::ptsname(primary), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (secondary < 0) throw std::runtime_error("cannot open the pseudo-terminal");
    termios mode{};
    if (::tcgetattr(secondary, &mode) == 0) {
      ::cfmakeraw(&mode);
      ::tcsetattr(secondary, TCSANOW, &mode);
    }
  }
  // What the child wrote, once it has ended: the parent still holds the
  // secondary side open, so the bytes wait in the terminal's buffer.
  std::string Drain() const {
    ::fcntl(primary, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(primary, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ~Terminal() {
    if (secondary >= 0) ::close(secondary);
    if (primary >= 0) ::close(primary);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
};

// Standard error without Valgrind's notes to itself ("--PID-- ..." lines),
// for the memcheck runs: Valgrind 3.19 does not know openat2 and says so
// there, then answers ENOSYS, which the program handles as an older kernel.
// Its reports of memory errors ("==PID== ..." lines) stay.
std::string WithoutValgrindNotes(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    const std::size_t digits = line.size() > 2 ? line.find_first_not_of("0123456789", 2) : 0;
    const bool note = line.starts_with("--") && digits > 2 && line.substr(digits).starts_with("-- ");
    if (!note) kept.append(line);
    at = end;
  }
  return kept;
}

// The program a test starts, behind the one CFGCODEC_TEST_WRAPPER names when
// set: the memcheck runs put Valgrind there, so that it watches the program
// and not this test process, which the sanitizer builds watch already.
std::vector<std::string> ProgramCommand(const RunOptions& options) {
  std::vector<std::string> argv;
  if (const char* wrapper = std::getenv("CFGCODEC_TEST_WRAPPER"); wrapper != nullptr && *wrapper != '\0')
    argv.emplace_back(wrapper);
  argv.push_back(options.program.empty() ? std::string(CFGCODEC_PROGRAM) : options.program);
  return argv;
}

}  // namespace

RunResult RunCfgcodec(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv = ProgramCommand(options);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  Pipe in, out, err;
  std::optional<Terminal> terminal, errTerminal;
  if (options.stdoutTerminal) terminal.emplace();
  if (options.stderrTerminal) errTerminal.emplace();
  int stdoutFile = -1;
  if (!options.stdoutFile.empty()) {
    stdoutFile = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (stdoutFile < 0) throw std::runtime_error("cannot open " + options.stdoutFile);
  }
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  // Ignore SIGPIPE here so a child that stops reading early fails our write
  // instead of killing the test.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // The program meets a size limit with SIGXFSZ at its default, as from a
    // shell, whatever this process does with the signal.
    ::signal(SIGXFSZ, SIG_DFL);
    if (options.fileSizeLimit) {
      const auto bytes = static_cast<rlim_t>(*options.fileSizeLimit);
      const rlimit limit{bytes, bytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (options.openFileLimit) {
      const auto count = static_cast<rlim_t>(*options.openFileLimit);
      const rlimit limit{count, count};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
    }
    ::dup2(options.input ? in.read : devNull, STDIN_FILENO);
    const int childOut = terminal ? terminal->secondary : stdoutFile >= 0 ? stdoutFile : out.write;
    ::dup2(childOut, STDOUT_FILENO);
    ::dup2(errTerminal ? errTerminal->secondary : err.write, STDERR_FILENO);
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) ::_exit(126);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
  if (stdoutFile >= 0) ::close(stdoutFile);
  ::close(devNull);
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  if (!options.input) in.CloseWrite();

  RunResult result;
  const Bytes empty;
  const Bytes& feed = options.input ? *options.input : empty;
  std::size_t fed = 0;
  if (in.write >= 0 && feed.empty()) in.CloseWrite();
  if (in.write >= 0) ::fcntl(in.write, F_SETFL, O_NONBLOCK);

  while (out.read >= 0 || err.read >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    auto watch = [&](int fd, short events) {
      if (fd >= 0) fds[count++] = {fd, events, 0};
    };
    watch(out.read, POLLIN);
    watch(err.read, POLLIN);
    watch(in.write, POLLOUT);
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    char buffer[65536];
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write) {
        const ssize_t n = ::write(in.write, feed.data() + fed, feed.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) in.CloseWrite();
        if (fed == feed.size()) in.CloseWrite();
        continue;
      }
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        if (fds[i].fd == out.read)
          result.out.insert(result.out.end(), buffer, buffer + n);
        else
          result.err.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (fds[i].fd == out.read)
          out.CloseRead();
        else
          err.CloseRead();
      }
    }
  }
  in.CloseWrite();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (terminal) {
    const std::string shown = terminal->Drain();
    result.out.assign(shown.begin(), shown.end());
  }
  if (errTerminal) result.err = errTerminal->Drain();
  result.err = WithoutValgrindNotes(result.err);
  return result;
}
