// ReplacingFile on Windows. The new content goes to a randomly named file in
// the target's folder that the system deletes when its last handle closes, so
// a process that dies part-way leaves nothing behind. At the commit it is
// flushed, kept (the deletion cleared), closed and put in place: ReplaceFileW
// over an existing file, which keeps that file's attributes and ACL, or
// MoveFileExW where nothing stands yet (which takes no name that is taken).
// Either leaves the target as it was on failure. Windows cannot replace a
// file that is still open, so whoever reads the target as an input closes it
// before the commit, and writers of one file take turns under a mutex named
// after its path (platform/FileLocksWin.h) from the look at the target to the
// end of the replacement.
//
// The target and the temporary file are held as full paths (Wine's
// ReplaceFileW fails on relative ones, and the current folder may change
// before the commit), in UTF-8 so that no folder name is lost to a narrow
// code page on the way.
#include <optional>
#include <string>
#include <utility>

#include "ReplacePause.h"
#include "ReplacingFile.h"
#include "cfgcodec/platform/FileLocks.h"
#include "cfgcodec/platform/FileLocksWin.h"
#include "cfgcodec/platform/FilesWin.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/PathsWin.h"
#include "cfgcodec/platform/TemporaryFiles.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec {

namespace {

// Whether the file at `path` may be deleted or renamed now: no other program
// holds it open without sharing that. False with the error set.
bool CanBeReplaced(const std::wstring& path) {
  const HANDLE probe = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  return true;
}

bool Replace(const std::wstring& target, const std::wstring& replacement, const wchar_t* backup) {
  return ::ReplaceFileW(target.c_str(), replacement.c_str(), backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr) != 0;
}

bool SetDeleteOnClose(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition {};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Whether the last part of `path` is longer than its volume allows. Refused at
// Open: otherwise it fails only at the rename, after everything was written.
bool NameTooLong(const std::wstring& path) {
  const std::size_t name = platform::NamePart(path).size();
  DWORD limit = 255;
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD longest = 0;
  if (::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1) &&
      ::GetVolumeInformationW(volume, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) && longest > 0)
    limit = longest;
  return name > limit;
}

}  // namespace

void ReplacingFile::Discard() {
  // While the handle is open the system deletes the file with it; once the
  // deletion was cleared for the commit, the name is removed here.
  const bool deletesItself = handle_.valid();
  handle_.close();
  existing_.close();
  std::wstring wide;
  if (!tempPath_.empty() && !deletesItself && platform::WideFilePath(tempPath_, wide)) ::DeleteFileW(wide.c_str());
  tempPath_.clear();
}

bool ReplacingFile::Open(const char* target, OutputRole role, Durability durability,
                         unsigned /*newFileMode: Windows files carry ACLs, inherited from the folder*/) {
  Reset(target, role, durability);
  // Owner-only for a private copy, as on POSIX: here that means a new file of
  // its own at the commit, never the ACL of what stood at its name.
  finalMode_ = role == OutputRole::PrivateCopy ? 0600 : 0666;

  if (target_.empty()) return Refuse(ERROR_FILE_NOT_FOUND);
  std::wstring given;
  if (!platform::WidePath(target_, given)) return Fail();
  // Renaming over NUL or COM1 is meaningless, and creating "nul.txt" would
  // write to the device: refused before anything is created.
  if (platform::IsDeviceName(given)) {
    targetIsDevice_ = true;
    return Refuse(ERROR_INVALID_NAME);
  }
  const std::wstring fullWide = platform::FullPath(given);
  if (fullWide.empty()) return Fail();
  std::optional<std::string> full = platform::NarrowPath(fullWide);
  if (!full) return Fail();
  target_ = std::move(*full);
  const std::wstring wide = platform::LongPathForm(fullWide);

  if (NameTooLong(wide)) return Refuse(ERROR_FILENAME_EXCED_RANGE);

  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return Fail();
    return CreateTemporary(std::string(platform::ParentFolder(target_)));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refuse(ERROR_ACCESS_DENIED);
  if (role == OutputRole::NamedOutput) {
    // Only a file the caller could open for writing is replaced, and the
    // open is the test: it knows the ACL, the read-only attribute and another
    // process holding the file without sharing it. Not truncating, it changes
    // nothing, and it is closed again at once: ReplaceFileW needs it closed.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Refuse(ERROR_ACCESS_DENIED);
    const HANDLE probe = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return Fail();
    const bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
    ::CloseHandle(probe);
    if (!disk) {
      targetNotRegular_ = true;
      return Refuse(ERROR_INVALID_NAME);
    }
  }
  return CreateTemporary(std::string(platform::ParentFolder(target_)));
}

bool ReplacingFile::CreateTemporary(const std::string& folder) {
  platform::FreshTemporaryNames names(folder);
  while (const std::optional<std::string> name = names.Next()) {
    const std::string& candidate = *name;
    std::wstring wide;
    if (!platform::WideFilePath(candidate, wide)) return Fail();
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return Fail();
    }
    // Marked for deletion before anything is written: from here on the
    // system removes it if the process dies.
    if (!SetDeleteOnClose(handle, true)) {
      const int error = LastSystemError();
      ::CloseHandle(handle);
      ::DeleteFileW(wide.c_str());
      return Refuse(error);
    }
    handle_ = FileHandle(platform::AdoptHandle(handle, 0));
    if (!handle_.valid()) return Fail();
    tempPath_ = candidate;
    return true;
  }
  return Fail();
}

bool ReplacingFile::Write(const void* data, std::size_t size) {
  if (!handle_.valid()) return Refuse(ERROR_INVALID_HANDLE);
  return WriteFully(handle_.get(), data, size) || Fail();
}

bool ReplacingFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  if (!handle_.valid()) return Refuse(ERROR_INVALID_HANDLE);
  return WriteFullyAt(handle_.get(), data, size, offset) || Fail();
}

bool ReplacingFile::Commit() { return FlushData() && Publish(); }

bool ReplacingFile::Finish() { return true; }

// Windows has no call that starts a flush without waiting for it.
void ReplacingFile::StartFlush() {}

bool ReplacingFile::FlushData() {
  if (!handle_.valid()) return Refuse(ERROR_INVALID_HANDLE);
  if (finished_) return true;
  // ReplaceFileW's write-through flag is documented as unsupported: the data
  // reaches the disk before the name does. There is no folder to flush.
  if (flush_ && !FlushFile(handle_.get())) return Fail();
  finished_ = true;
  return true;
}

bool ReplacingFile::Publish() {
  if (!handle_.valid()) return Refuse(ERROR_INVALID_HANDLE);
  return CommitByRename();
}

bool ReplacingFile::ExpectIfInput(int inputFd) {
  platform::FileIdentity input, target;
  // A new output is nobody's input, and a pipe has no file identity.
  if (!platform::IdentityAt(target_, target) || !platform::IdentityOf(inputFd, input)) return true;
  if (input.SameFile(target)) Expect({true, input});
  return true;
}

// Under the writers' lock: what it finds is what the replacement replaces.
bool ReplacingFile::AsExpected() {
  if (!expected_) return true;
  platform::FileIdentity now;
  const bool present = platform::IdentityAt(target_, now);
  if (!present && ::GetLastError() != ERROR_FILE_NOT_FOUND) return Fail();
  if (present == expected_->present && (!present || now == expected_->identity)) return true;
  targetChanged_ = true;
  return Refuse(ERROR_INVALID_STATE);
}

// ReplaceFileW of `to` by `from` (both as WideFilePath gives them). Wine's
// ReplaceFileW, given no backup name, copies the target's name into a buffer
// of MAX_PATH to make a temporary name beside it: a longer path is cut short,
// and the old file is moved into a folder higher up, or the call fails. So a
// long target gets a backup name of ours beside it, which both take whole;
// the old file there is removed once the new one is in place, and put back
// if the new one could not be.
bool ReplacingFile::ReplaceTarget(const std::wstring& to, const std::wstring& from) {
  if (to.size() < MAX_PATH) return Replace(to, from, nullptr);
  platform::FreshTemporaryNames names(platform::ParentFolder(target_));
  std::wstring backup;
  while (const std::optional<std::string> name = names.Next()) {
    if (!platform::WideFilePath(*name, backup)) return false;
    if (::GetFileAttributesW(backup.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND)
      break;
    backup.clear();
  }
  if (backup.empty()) {
    ::SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  if (Replace(to, from, backup.c_str())) {
    ::DeleteFileW(backup.c_str());
    return true;
  }
  const DWORD error = ::GetLastError();
  // The old file went to the backup name and the new one could not follow.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileExW(backup.c_str(), to.c_str(), 0);
  ::SetLastError(error);
  return false;
}

bool ReplacingFile::CommitByRename() {
  if (!FlushData()) return false;
  std::wstring from, to;
  if (!platform::WideFilePath(tempPath_, from) || !platform::WideFilePath(target_, to)) return Fail();
  // Writers of the file take turns from the look at the target to the end of
  // the replacement, so none replaces what another put there unseen.
  platform::WriterLock lock;
  if (!lock.Lock(to)) return Fail();
  if (!AsExpected()) return false;
  const HANDLE handle = platform::NativeHandle(handle_.get());
  // Kept from here on; a failure below removes it by name (Discard).
  if (!SetDeleteOnClose(handle, false)) return Fail();
  if (!handle_.close()) return Fail();

  const bool privateCopy = finalMode_ == 0600;
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (!privateCopy) PauseBeforeReplacing();
  if (attributes != INVALID_FILE_ATTRIBUTES && !privateCopy) {
    // A file another program holds open without sharing its deletion cannot
    // be replaced (Windows' sharing rules). Asked first, so that it is said
    // plainly and nothing is tried: Wine's ReplaceFileW would leave an empty
    // rf*.tmp of its own beside it.
    if (!CanBeReplaced(to)) return Fail();
    // Keeps the replaced file's attributes and ACL. Without a backup name it
    // either replaces the target or leaves it as it was.
    if (ReplaceTarget(to, from)) {
      tempPath_.clear();
      return true;
    }
    // Removed meanwhile (by another program: ours wait for the lock): there
    // is nothing left to keep, so it is created below.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Refuse(static_cast<int>(error));
  }
  const DWORD through = flush_ ? DWORD{MOVEFILE_WRITE_THROUGH} : DWORD{0};
  if (!privateCopy) {
    // Nothing stands at the name: the move takes it only while that holds,
    // so a file another program put there meanwhile is never replaced.
    if (!::MoveFileExW(from.c_str(), to.c_str(), through)) {
      const DWORD error = ::GetLastError();
      targetChanged_ = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
      return Refuse(static_cast<int>(error));
    }
    tempPath_.clear();
    return true;
  }
  // A private copy takes the place of whatever file stands there, read-only
  // or not; a failed move gives the old file its attribute back.
  const bool unlocked = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                        ::SetFileAttributesW(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != 0;
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | through)) {
    const int error = LastSystemError();
    if (unlocked) ::SetFileAttributesW(to.c_str(), attributes);
    return Refuse(error);
  }
  tempPath_.clear();
  return true;
}

bool ReplacingFile::CommitInPlace() { return CommitByRename(); }

}  // namespace cfgcodec
