// The few file operations the codec needs, over the platform's descriptors
// (CRT descriptors over native handles on Windows). Every function reports
// failure through its result and the system error code, which LastSystemError()
// reads: errno on POSIX, GetLastError() on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace cfgcodec {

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

// The permission bits a new file gets when nothing decides otherwise; the
// umask is taken off them as the system would.
inline constexpr unsigned kDefaultNewFileMode = 0666;

struct InputFile {
  FileHandle handle;
  std::uint64_t size = 0;
  // Its read, write and execute bits (no set-ID or sticky bits): a new output
  // made from it shows no more than it did. kDefaultNewFileMode on Windows,
  // whose files carry ACLs instead.
  unsigned permissions = kDefaultNewFileMode;
};

enum class OpenInputResult { Ok, Unreadable, NotRegularFile, SizeUnknown, SymbolicLink };

// Opens a regular file for reading and measures it. Opening never blocks, so a
// FIFO without a writer is refused instead of waited on; devices, FIFOs and
// directories are refused as not regular files, and files of the kernel's
// /proc and /sys, whose measured size is not their content's, as SizeUnknown.
// On Unreadable, LastSystemError() tells why. On Windows, device names (CON,
// NUL, COM1, ... in any folder, with any extension) are not regular files.
OpenInputResult OpenInputFile(const char* path, InputFile& file);

// A folder the user named for a walk, held open: the files found below it are
// opened from it (OpenInputFileBeneath), so that whatever someone puts in the
// place of the folders between after the walk cannot lead elsewhere. On
// Windows only its name is kept.
class InputRoot {
 public:
  // Opens the folder at `path`, following links: the user named it. False
  // with LastSystemError() when it cannot be opened or is not a folder.
  bool Open(const std::string& path);
  const std::string& path() const { return path_; }
  int fd() const { return folder_.get(); }

 private:
  FileHandle folder_;
  std::string path_;
};

// OpenInputFile for the file at `relative` ('/' between its parts, no "." or
// ".." parts) below `root`, reached through no symbolic link: a link among
// its folders, or at its end unless `followLast`, gives SymbolicLink and is
// not opened. Its files were found by a walk, and a link there may have been
// planted by whoever can write in the tree, to make the caller (as root: any
// file) read what it names. On Windows only a link (or junction) at the end
// is refused; the folders between are followed.
OpenInputResult OpenInputFileBeneath(const InputRoot& root, const char* relative, bool followLast,
                                     InputFile& file);

// Reads until `size` bytes arrived or the input ended; returns the count read,
// or -1 on an error (LastSystemError()). Interrupted reads are resumed, and a
// non-blocking descriptor is waited on rather than failed.
std::int64_t ReadFully(int fd, void* buffer, std::size_t size);

// Writes all `size` bytes or fails (LastSystemError()). Interrupted and partial
// writes are resumed, and a non-blocking descriptor is waited on.
bool WriteFully(int fd, const void* buffer, std::size_t size);

// Writes all `size` bytes at `offset` without moving the file position.
bool WriteFullyAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset);

// The system's text for an error code, for messages.
std::string SystemErrorText(int error);

// The error code the last failed system call left, read at once
// after the failure and passed on in results, never left for later.
int LastSystemError();

// Moves the file position to `offset` from the start.
bool SeekFile(int fd, std::uint64_t offset);

// Whether `fd` is a regular file (whose reads never wait on a writer).
bool IsRegularFile(int fd);

// A new file for reading and writing in `folder`, readable by its owner only,
// that has no name: nothing is left of it however the process ends. Where the
// filesystem cannot make one, a named file is made and removed at once.
// Invalid with the error in LastSystemError() when the folder takes no file.
FileHandle OpenAnonymousFile(const std::string& folder);

// The file's data and attributes to the disk (fsync; FlushFileBuffers).
bool FlushFile(int fd);

// The folder's entries to the disk: true at once on Windows, which offers no
// such flush. A file system that cannot flush a folder is not an error.
bool FlushFolderEntries(const std::string& folder);

// $TMPDIR, or /tmp; on Windows, GetTempPathW's folder.
std::string TemporaryFolder();

}  // namespace cfgcodec
