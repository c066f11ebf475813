// Windows handles behind FileIo.h. Files are opened with the W functions from
// UTF-8 paths (platform/TextWin.h) and held as CRT descriptors over their
// handles, so the layer above keeps one integer type; every read and write
// goes to the handle itself (no CRT text mode, 64-bit sizes and offsets), and
// errors are GetLastError() codes.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "codec/file/ConfigCodec.h"
#include "codec/file/FileIo.h"
#include "codec/file/FileIoWin.h"
#include "platform/Paths.h"
#include "platform/PathsWin.h"
#include "platform/TextWin.h"

namespace cfgcodec {

HANDLE NativeHandle(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int AdoptHandle(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

bool FileHandle::close() {
  if (fd_ < 0) return true;
  // _close closes the handle too; the descriptor is gone either way.
  const HANDLE handle = NativeHandle(fd_);
  ::SetLastError(ERROR_SUCCESS);
  const bool closed = ::_close(std::exchange(fd_, -1)) == 0;
  if (!closed && ::GetLastError() == ERROR_SUCCESS) ::SetLastError(handle == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE : ERROR_IO_DEVICE);
  return closed;
}

namespace {

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info {};
  return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What stands at a path for an input: a handle for reading that lets others
// read, write, rename and delete, as POSIX would; folders open too, to be
// told apart from missing files. `flags` may add FILE_FLAG_OPEN_REPARSE_POINT.
HANDLE OpenForReading(const std::wstring& path, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The checks every input gets once it is open, however it was found: a
// regular file on a disk. Takes `handle` over.
OpenInputResult AcceptInput(HANDLE handle, InputFile& file) {
  if (handle == INVALID_HANDLE_VALUE) return OpenInputResult::Unreadable;
  FileHandle owned(AdoptHandle(handle, _O_RDONLY));
  if (!owned.valid()) return OpenInputResult::Unreadable;
  if (::GetFileType(handle) != FILE_TYPE_DISK || IsDirectory(handle)) return OpenInputResult::NotRegularFile;
  LARGE_INTEGER size {};
  if (!::GetFileSizeEx(handle, &size)) return OpenInputResult::Unreadable;
  if (size.QuadPart < 0) return OpenInputResult::NotRegularFile;
  file.handle = std::move(owned);
  file.size = static_cast<std::uint64_t>(size.QuadPart);
  return OpenInputResult::Ok;
}

// Whether the handle, opened with FILE_FLAG_OPEN_REPARSE_POINT, is a link to
// another name (a symbolic link or a junction) rather than a file. Other
// reparse points (deduplicated or cloud files) are files.
bool IsLinkToAnotherName(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info {};
  return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag);
}

}  // namespace

OpenInputResult OpenInputFile(const char* path, InputFile& file) {
  std::wstring wide;
  if (!platform::WidePath(path, wide)) return OpenInputResult::Unreadable;
  if (wide.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return OpenInputResult::Unreadable;
  }
  // Checked by name first: opening CON would read the console.
  if (platform::IsDeviceName(wide)) return OpenInputResult::NotRegularFile;
  return AcceptInput(OpenForReading(wide), file);
}

bool InputRoot::Open(const std::string& path) {
  path_ = path;
  std::wstring wide;
  if (!platform::WidePath(path, wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetLastError(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

OpenInputResult OpenInputFileBeneath(const InputRoot& root, const char* relative, bool followLast,
                                     InputFile& file) {
  const std::string path = platform::JoinPath(root.path(), relative);
  std::wstring wide;
  if (!platform::WidePath(path, wide)) return OpenInputResult::Unreadable;
  if (platform::IsDeviceName(wide)) return OpenInputResult::NotRegularFile;
  // Only the last part is checked here: the folders between are followed.
  const HANDLE handle = OpenForReading(wide, followLast ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle != INVALID_HANDLE_VALUE && !followLast && IsLinkToAnotherName(handle)) {
    ::CloseHandle(handle);
    return OpenInputResult::SymbolicLink;
  }
  return AcceptInput(handle, file);
}

namespace {

// One ReadFile or WriteFile moves at most this much; larger requests loop.
constexpr std::size_t kMaxTransfer = 1u << 30;

// Reads what is there: the count, 0 at the end (a pipe's writer gone is its
// end), -1 on an error.
std::int64_t ReadSome(HANDLE handle, void* buffer, std::size_t size) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min(size, kMaxTransfer));
  if (::ReadFile(handle, buffer, want, &got, nullptr)) return got;
  const DWORD error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

}  // namespace

std::int64_t ReadFully(int fd, void* buffer, std::size_t size) {
  const HANDLE handle = NativeHandle(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t n = ReadSome(handle, out + done, size - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

namespace {

// Writes all bytes through `handle`, at `offset` when one is given.
bool WriteAll(HANDLE handle, const void* buffer, std::size_t size, const std::uint64_t* offset) {
  if (handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t written = 0;
  while (written < size) {
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min(size - written, kMaxTransfer));
    OVERLAPPED at {};
    if (offset != nullptr) {
      const std::uint64_t position = *offset + written;
      at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
    }
    if (!::WriteFile(handle, in + written, want, &n, offset != nullptr ? &at : nullptr)) return false;
    if (n == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    written += n;
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, const void* buffer, std::size_t size) {
  return WriteAll(NativeHandle(fd), buffer, size, nullptr);
}

bool WriteFullyAt(int fd, const void* buffer, std::size_t size, std::uint64_t offset) {
  // A positioned write on a synchronous handle moves the file pointer, which
  // pwrite does not: put it back.
  const HANDLE handle = NativeHandle(fd);
  LARGE_INTEGER position {};
  const LARGE_INTEGER zero {};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return false;
  if (!WriteAll(handle, buffer, size, &offset)) return false;
  return ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length != 0 && text != nullptr) {
    std::wstring message(text, length);
    ::LocalFree(text);
    // The system's sentences end in ".\r\n"; messages here put the reason last,
    // as strerror gives it.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.'))
      message.pop_back();
    out = platform::NarrowText(message);
  } else if (text != nullptr) {
    ::LocalFree(text);
  }
  if (out.empty()) out = "system error " + std::to_string(static_cast<unsigned>(error));
  return out;
}

int LastSystemError() {
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? static_cast<int>(error) : ERROR_IO_DEVICE;
}

bool SeekFile(int fd, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) {
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  LARGE_INTEGER to {};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(NativeHandle(fd), to, nullptr, FILE_BEGIN) != 0;
}

bool IsRegularFile(int fd) {
  const HANDLE handle = NativeHandle(fd);
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK && !IsDirectory(handle);
}

std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 2] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) return ".";
  const std::string narrow = platform::NarrowPath(std::wstring_view(folder, length)).value_or(std::string());
  // Without its trailing separator, like $TMPDIR; a drive's root keeps it.
  return narrow.empty() ? "." : std::string(platform::WithoutTrailingSeparator(narrow));
}

FileHandle OpenAnonymousFile(const std::string& folder) {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  std::wstring wide;
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".cfgcodec-%016llx.tmp", static_cast<unsigned long long>(random()));
    if (!platform::WidePath(platform::JoinPath(folder, name), wide)) return {};
    // Deleted when its last handle closes: nothing is left however the process ends.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return FileHandle(AdoptHandle(handle, 0));
    if (::GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

Stream Stream::StandardInput() { return Stream(0); }
Stream Stream::StandardOutput() { return Stream(1); }
Stream Stream::StandardError() { return Stream(2); }

bool IsTerminal(Stream stream) {
  const HANDLE handle = NativeHandle(static_cast<int>(stream.native()));
  DWORD mode = 0;
  // NUL is a character device too; only a console has a console mode.
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(handle, &mode) != 0;
}

std::int64_t ReadFilePrefix(const char* path, std::uint8_t* buffer, std::size_t size) {
  std::wstring wide;
  if (!platform::WidePath(path, wide) || wide.empty()) return -1;
  // A device or a pipe could wait for its writer or the console: it reads as empty.
  if (platform::IsDeviceName(wide)) return 0;
  const HANDLE handle = OpenForReading(wide);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const FileHandle file(AdoptHandle(handle, _O_RDONLY));
  if (!file.valid()) return -1;
  if (::GetFileType(handle) != FILE_TYPE_DISK || IsDirectory(handle)) return 0;
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t n = ReadSome(handle, buffer + done, size - done);
    if (n <= 0) break;  // the end, or a read error: what arrived counts
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool FlushFile(int fd) { return ::FlushFileBuffers(NativeHandle(fd)) != 0; }

// NTFS journals its names; Windows has no call that flushes a folder.
bool FlushFolderEntries(const std::string&) { return true; }

}  // namespace cfgcodec
