// POSIX file descriptors behind Files.h.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec::platform {

bool FileHandle::close() {
  if (fd_ < 0) return true;
  // The descriptor is gone after close() even when it reports an error, so it
  // is never closed twice.
  return ::close(std::exchange(fd_, -1)) == 0;
}

namespace {

// A descriptor someone set non-blocking (a shared terminal or pipe) reports
// EAGAIN instead of waiting; wait for it here. False with errno on a failure.
bool WaitUntilReady(int fd, short events) {
  struct pollfd ready {fd, events, 0};
  for (;;) {
    if (::poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

std::int64_t ReadFully(int fd, void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (WouldBlock(errno) && WaitUntilReady(fd, POLLIN)) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t ReadOnce(int fd, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (WouldBlock(errno) && WaitUntilReady(fd, POLLIN)) continue;
    return -1;
  }
}

namespace {

// Resumes interrupted and partial writes until all `size` bytes are out.
// `writeSome(data, count, written)` is one write() or pwrite() call, told how
// many bytes went out before it.
template <typename WriteSome>
bool WriteAll(int fd, const void* buffer, std::size_t size, WriteSome writeSome) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = writeSome(in + written, size - written, written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (WouldBlock(errno) && WaitUntilReady(fd, POLLOUT)) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, const void* buffer, std::size_t size) {
  return WriteAll(fd, buffer, size, [fd](const unsigned char* data, std::size_t count, std::size_t) {
    return ::write(fd, data, count);
  });
}

bool WriteFullyAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset) {
  return WriteAll(fd, buffer, size,
                  [fd, offset](const unsigned char* data, std::size_t count, std::size_t written) {
                    return ::pwrite(fd, data, count, static_cast<off_t>(offset + written));
                  });
}

bool SeekFile(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string TemporaryFolder() { return ChosenTemporaryFolder().value_or("/tmp"); }

const char* TemporaryFolderVariable() { return "TMPDIR"; }

std::size_t OpenFileLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void ReserveDescriptors(std::size_t count) {
  if (count == 0) return;
  const std::size_t highest = std::min({count, OpenFileLimit(), std::size_t{INT_MAX}}) - 1;
  if (highest < 3) return;
  // The table grows to hold the lowest free descriptor at or above `highest`;
  // it never shrinks while the process lives. A descriptor of "/" (O_PATH)
  // opens on any system, whichever standard streams are closed.
  const FileHandle root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return;
  const FileHandle high(::fcntl(root.get(), F_DUPFD_CLOEXEC, static_cast<int>(highest)));
}

bool FlushFile(int fd) { return ::fsync(fd) == 0; }

bool FlushFolderEntries(const std::string& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return false;
  // Some file systems (and older kernels on some) cannot sync a folder; they
  // say EINVAL, and there is nothing more to do for them.
  return ::fsync(dir.get()) == 0 || errno == EINVAL;
}

}  // namespace cfgcodec::platform
