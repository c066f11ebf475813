// The scratch folder and the few system calls the tests need, on POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "TempDir.h"
#include "TestSystem.h"

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
  // afterwards it holds the path of the new folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "cfgcodec-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; give write access back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test a link to a folder elsewhere would
    // change that folder's mode. The walk descends on the next increment, after the rights are
    // added.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  // The walk yields only what lies below path_, so the scratch folder itself needs its own call.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::makeSpecialFiles() const {
  const std::string fifo = file("fifo");
  if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  std::vector<std::string> made{fifo};
  const std::string device = file("null");
  // Creating a device node usually takes root; on failure the list holds just the FIFO. Device 1,3
  // is /dev/null on Linux.
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) made.push_back(device);
  return made;
}

const int kMissingFolderError = ENOENT;
const int kNameTooLongError = ENAMETOOLONG;
const bool kEnvironmentHoldsEmptyValues = true;
const bool kTemporaryFilesAreUnnamed = true;
const char kTemporaryFolderVariable[] = "TMPDIR";

// The final 1 makes setenv replace an existing value.
void SetEnvironment(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
}

void UnsetEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

// The ignored SIGPIPE applies to the whole process and stays in force after the pipe is closed.
void MakePipe(int fds[2]) {
  // A reader that stops early gives the writer EPIPE instead of a signal.
  std::signal(SIGPIPE, SIG_IGN);
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
}

void CloseDescriptor(int fd) { ::close(fd); }

int OpenExistingFile(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }

std::filesystem::path LongPath(const std::filesystem::path& path) { return path; }
