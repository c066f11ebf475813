// Files by descriptor, the few operations every layer above needs: an owner
// for a descriptor, whole reads and writes, seeking, flushing to the disk, the
// temporary folder and how many descriptors may be open. Descriptors are CRT descriptors over native handles on
// Windows (FilesWin.h). Every function reports failure through its result and
// the system error code, which LastSystemError() (SystemError.h) reads: errno
// on POSIX, GetLastError() on Windows. One source per system (FilesPosix.cpp,
// FilesWin.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace cfgcodec::platform {

// Owns one open file descriptor and closes it when it goes out of scope.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes now and reports whether the close succeeded (LastSystemError() on failure).
  bool close();

 private:
  int fd_ = -1;
};

// Reads until `size` bytes arrived or the input ended; returns the count read,
// or -1 on an error (LastSystemError()). Interrupted reads are resumed, and a
// non-blocking descriptor is waited on rather than failed.
std::int64_t ReadFully(int fd, void* buffer, std::size_t size);

// One read of up to `size` bytes (interrupted and non-blocking reads resumed
// as above): the count read, 0 at the end, or -1 on an error. For a regular
// file fewer bytes than asked mean its end, which saves ReadFully's closing
// read that returns nothing.
std::int64_t ReadOnce(int fd, void* buffer, std::size_t size);

// Writes all `size` bytes or fails (LastSystemError()). Interrupted and partial
// writes are resumed, and a non-blocking descriptor is waited on.
bool WriteFully(int fd, const void* buffer, std::size_t size);

// Writes all `size` bytes at `offset` without moving the file position.
bool WriteFullyAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset);

// Moves the file position to `offset` from the start.
bool SeekFile(int fd, std::uint64_t offset);

// Whether `fd` is a regular file (whose reads never wait on a writer).
bool IsRegularFile(int fd);

// The file's data and attributes to the disk (fsync; FlushFileBuffers).
bool FlushFile(int fd);

// The folder's entries to the disk: true at once on Windows, which offers no
// such flush. A file system that cannot flush a folder is not an error.
bool FlushFolderEntries(const std::string& folder);

// The folder a program chose with UseTemporaryFolder, else /tmp; on Windows,
// else GetTempPathW's folder. Nothing here reads the environment: a program
// hands its $TMPDIR down, a library's host keeps the system's default.
std::string TemporaryFolder();

// Makes `folder` the answer of TemporaryFolder() for the whole process; an
// empty one brings the system's default back.
void UseTemporaryFolder(std::string folder);

// The environment variable that names a program's temporary folder ("TMPDIR"),
// or nullptr where the system's own lookup reads one already (Windows: TMP).
const char* TemporaryFolderVariable();

// How many descriptors this process may have open at once (the soft limit of
// `ulimit -n` on POSIX, the C runtime's limit on Windows).
std::size_t OpenFileLimit();

// Grows this process's descriptor table to hold `count` descriptors, so that
// opening that many later never has to grow it. Call it before starting
// threads: Linux grows a table that threads share only after an RCU grace
// period, milliseconds that get longer the more processors the machine has,
// while a table no other thread uses grows at once. Best effort (a count past
// the limit grows it as far as the limit goes); nothing stays open. Nothing
// to do on Windows, whose C runtime grows its table under a lock of its own.
void ReserveDescriptors(std::size_t count);

}  // namespace cfgcodec::platform
