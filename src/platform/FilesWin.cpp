// Windows handles behind Files.h: CRT descriptors over native handles, so the
// layers above keep one integer type; every read and write goes to the handle
// itself (no CRT text mode, 64-bit sizes and offsets), and errors are
// GetLastError() codes.
#include "cfgcodec/platform/FilesWin.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/TemporaryFiles.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec::platform {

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

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info {};
  return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// One ReadFile or WriteFile moves at most this much; larger requests loop.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

std::int64_t ReadSome(HANDLE handle, void* buffer, std::size_t size) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min(size, kMaxTransfer));
  if (::ReadFile(handle, buffer, want, &got, nullptr)) return got;
  const DWORD error = ::GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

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

std::int64_t ReadOnce(int fd, void* buffer, std::size_t size) {
  const HANDLE handle = NativeHandle(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return ReadSome(handle, buffer, size);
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
  if (std::optional<std::string> chosen = ChosenTemporaryFolder()) return std::move(*chosen);
  wchar_t folder[MAX_PATH + 2] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) return ".";
  const std::string narrow = NarrowPath(std::wstring_view(folder, length)).value_or(std::string());
  // Without its trailing separator, like $TMPDIR; a drive's root keeps it.
  return narrow.empty() ? "." : std::string(WithoutTrailingSeparator(narrow));
}

const char* TemporaryFolderVariable() { return nullptr; }

std::size_t OpenFileLimit() {
  // The C runtime's low-level descriptors (each open file of the codec is
  // one): 2048 in MSVCRT, whatever the stdio limit says.
  return 2048;
}

void ReserveDescriptors(std::size_t) {}

bool FlushFile(int fd) { return ::FlushFileBuffers(NativeHandle(fd)) != 0; }

// NTFS journals its names; Windows has no call that flushes a folder.
bool FlushFolderEntries(const std::string&) { return true; }

}  // namespace cfgcodec::platform
