// File locks and identities on Windows. LockFileEx locks are mandatory for
// the bytes they cover, so the lock covers one byte far past any real end of
// file: readers and writers of the content never meet it, and only writers
// that ask for the same byte wait. The identity is the volume's serial
// number, the file's index, its size and its change time.
#include <windows.h>

#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FilesWin.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec::platform {

namespace {

// The byte that stands for the whole file.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

bool Lock(int fd, DWORD flags) {
  const HANDLE handle = NativeHandle(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  return ::LockFileEx(handle, flags, 0, 1, 0, &at) != 0;
}

bool IdentityOfHandle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(handle, &info) ||
      !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Some file systems keep no change time; the last write then stands in.
  identity.changeTime = basic.ChangeTime.QuadPart != 0 ? basic.ChangeTime.QuadPart : basic.LastWriteTime.QuadPart;
  return true;
}

}  // namespace

bool LocksUnsupported(int error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

bool LockExclusive(int fd) { return Lock(fd, LOCKFILE_EXCLUSIVE_LOCK); }

bool LockShared(int fd) { return Lock(fd, 0); }

LockAttempt TryLockExclusive(int fd) {
  if (Lock(fd, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) return LockAttempt::Taken;
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::HeldElsewhere : LockAttempt::Failed;
}

bool IdentityOf(int fd, FileIdentity& identity) {
  const HANDLE handle = NativeHandle(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return IdentityOfHandle(handle, identity);
}

bool IdentityAt(const std::string& path, FileIdentity& identity) {
  std::wstring wide;
  if (!WidePath(path, wide)) return false;
  // Attributes only, sharing everything, the link itself rather than its
  // target: looking changes nothing and waits for nobody.
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOfHandle(handle, identity);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (!known) ::SetLastError(error);
  return known;
}

}  // namespace cfgcodec::platform
