// The fake editor on POSIX: it records the file's mode and the keyboard
// signals' dispositions, and can interrupt its parent.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FakeEditor.h"

namespace {

std::string Disposition(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0) Fail("sigaction failed");
  return current.sa_handler == SIG_DFL ? "default" : current.sa_handler == SIG_IGN ? "ignored" : "handled";
}

}  // namespace

void RecordSystemDetails(std::ostream& record, const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) Fail("cannot stat " + file + ": " + std::strerror(errno));
  record << "mode:" << std::oct << (st.st_mode & 07777) << std::dec << '\n';
  record << "sigint:" << Disposition(SIGINT) << '\n';
  record << "sigquit:" << Disposition(SIGQUIT) << '\n';
}

bool InterruptParent() {
  // Generated now: an ignored signal is dropped here, one at its default
  // ends the parent before it can see this editor end.
  if (::kill(::getppid(), SIGINT) != 0) Fail("cannot signal the parent");
  return true;
}
