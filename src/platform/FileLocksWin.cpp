// File locks and identities on Windows. LockFileEx locks are mandatory for
// the bytes they cover, so the lock covers one byte far past any real end of
// file: readers and writers of the content never meet it, and only writers
// that ask for the same byte wait. The identity is the volume's serial
// number, the file's index, its size and its change time.
#include <windows.h>

#include <cstdint>
#include <string>

#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FileLocksWin.h"
#include "cfgcodec/platform/FilesWin.h"
#include "cfgcodec/platform/PathsWin.h"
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

// `path` without the \\?\ or \\?\UNC\ prefix that lifts the length limit:
// the same file either way.
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.rfind(LR"(\\?\UNC\)", 0) == 0) return LR"(\\)" + path.substr(8);
  if (path.rfind(LR"(\\?\)", 0) == 0) return path.substr(4);
  return path;
}

// The long form of `path` where it exists (GetLongPathNameW expands 8.3
// names), else `path` itself: a file about to be created has no long form
// yet, and its folders rarely go by short names.
std::wstring LongForm(const std::wstring& path) {
  std::wstring longer(path.size() + 1, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = ::GetLongPathNameW(path.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length == 0) break;
    if (length < longer.size()) {
      longer.resize(length);
      return longer;
    }
    longer.resize(length);
  }
  return path;
}

std::wstring UpperCase(const std::wstring& text) {
  if (text.empty()) return text;
  std::wstring upper(text.size(), L'\0');
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(),
                                     static_cast<int>(text.size()), upper.data(), static_cast<int>(upper.size()),
                                     nullptr, nullptr, 0);
  if (length <= 0) return text;
  upper.resize(static_cast<std::size_t>(length));
  return upper;
}

}  // namespace

std::wstring WriterLockName(const std::wstring& fullPath) {
  // A name may not hold backslashes and is limited in length, so the path
  // goes in as a 64-bit FNV-1a hash: two paths that share one only take
  // turns needlessly.
  const std::wstring key = UpperCase(LongForm(WithoutLongPrefix(fullPath)));
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const wchar_t unit : key) {
    hash ^= static_cast<std::uint16_t>(unit);
    hash *= 0x100000001b3u;
  }
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = L"Local\\cfgcodec-writers-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

bool WriterLock::Lock(const std::wstring& fullPath) {
  Unlock();
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, WriterLockName(fullPath).c_str());
  if (mutex == nullptr) return false;
  // Abandoned: its holder died, and what it left is the file as it is now,
  // which the holder's successor checks like any other.
  const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    const DWORD error = waited == WAIT_FAILED ? ::GetLastError() : DWORD{ERROR_INVALID_STATE};
    ::CloseHandle(mutex);
    ::SetLastError(error);
    return false;
  }
  mutex_ = mutex;
  return true;
}

void WriterLock::Unlock() {
  if (mutex_ == nullptr) return;
  const DWORD error = ::GetLastError();
  ::ReleaseMutex(mutex_);
  ::CloseHandle(mutex_);
  mutex_ = nullptr;
  ::SetLastError(error);
}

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
  if (!WideFilePath(path, wide)) return false;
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
