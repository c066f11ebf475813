// POSIX file descriptors behind FileIo.h.
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "codec/file/ConfigCodec.h"
#include "codec/file/FileIo.h"

namespace cfgcodec {

bool FileHandle::close() {
  if (fd_ < 0) return true;
  // The descriptor is gone after close() even when it reports an error, so it
  // is never closed twice.
  return ::close(std::exchange(fd_, -1)) == 0;
}

OpenInputResult OpenInputFile(const char* path, InputFile& file) {
  FileHandle handle(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  // A socket cannot be opened at all (ENXIO); it is still not a regular file.
  if (!handle.valid())
    return errno == ENXIO && ::stat(path, &st) == 0 && S_ISSOCK(st.st_mode) ? OpenInputResult::NotRegularFile
                                                                            : OpenInputResult::Unreadable;
  if (::fstat(handle.get(), &st) != 0) return OpenInputResult::Unreadable;
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return OpenInputResult::NotRegularFile;
  struct statfs fs {};
  if (::fstatfs(handle.get(), &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC))
    return OpenInputResult::SizeUnknown;
  // Regular files ignore O_NONBLOCK, but clear it so reads behave as usual.
  const int flags = ::fcntl(handle.get(), F_GETFL);
  if (flags < 0 || ::fcntl(handle.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return OpenInputResult::Unreadable;
  file.handle = std::move(handle);
  file.size = static_cast<std::uint64_t>(st.st_size);
  file.permissions = static_cast<unsigned>(st.st_mode & 0777);
  return OpenInputResult::Ok;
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

std::string SystemErrorText(int error) { return std::strerror(error); }

int LastSystemError() { return errno != 0 ? errno : EIO; }

bool SeekFile(int fd, std::uint64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

FileHandle OpenAnonymousFile(const std::string& folder) {
  FileHandle unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.valid()) return unnamed;
  std::string pattern = folder + "/.cfgcodec-XXXXXX";
  FileHandle named(::mkostemp(pattern.data(), O_CLOEXEC));  // owner-only
  if (named.valid()) ::unlink(pattern.c_str());
  return named;
}

std::string FolderPart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Stream Stream::StandardInput() { return Stream(STDIN_FILENO); }
Stream Stream::StandardOutput() { return Stream(STDOUT_FILENO); }
Stream Stream::StandardError() { return Stream(STDERR_FILENO); }

bool IsTerminal(Stream stream) { return ::isatty(static_cast<int>(stream.native())) == 1; }

std::int64_t ReadFilePrefix(const char* path, std::uint8_t* buffer, std::size_t size) {
  // Non-blocking, so a FIFO without a writer reads as empty instead of hanging.
  FileHandle file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file.get(), buffer + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of file, no data waiting, or a read error: what arrived counts
  }
  return static_cast<std::int64_t>(done);
}

bool FlushFile(int fd) { return ::fsync(fd) == 0; }

bool FlushFolderEntries(const std::string& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return false;
  // Some file systems (and older kernels on some) cannot sync a folder; they
  // say EINVAL, and there is nothing more to do for them.
  return ::fsync(dir.get()) == 0 || errno == EINVAL;
}

}  // namespace cfgcodec
