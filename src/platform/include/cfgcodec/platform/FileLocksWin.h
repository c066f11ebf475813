// The lock writers of one file take on Windows, where the file itself cannot
// carry it through the replacement: ReplaceFileW and MoveFileExW need the
// target closed, and a byte-range lock ends with the handle. So the lock is a
// mutex named after the file's full path, in the logon session's namespace
// (Local\): every cfgcodec of the session that replaces the file, or reads it
// to write it back, takes it, and a killed holder's lock ends with its
// process (the next owner finds it abandoned and takes it). Included only by
// Windows sources.
#pragma once

#include <windows.h>

#include <string>

namespace cfgcodec::platform {

// The mutex's name for the file at `fullPath`: the same for every spelling
// of one path that the system resolves alike (case, a \\?\ prefix, short
// 8.3 names of folders that exist), so that writers meet whichever they use.
std::wstring WriterLockName(const std::wstring& fullPath);

class WriterLock {
 public:
  WriterLock() = default;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock() { Unlock(); }

  // Waits until this thread holds the lock of the file at `fullPath`. False
  // with GetLastError() set when the mutex cannot be made or waited on.
  bool Lock(const std::wstring& fullPath);
  // Gives it up (the thread that took it must); nothing if not held.
  void Unlock();

 private:
  HANDLE mutex_ = nullptr;
};

}  // namespace cfgcodec::platform
