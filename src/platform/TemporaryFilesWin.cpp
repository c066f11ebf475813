// Temporary files on Windows: files the system deletes when their last handle
// closes stand for unnamed ones, and private files are created exclusively
// under a random name.
#include <windows.h>

#include <fcntl.h>

#include "cfgcodec/platform/FilesWin.h"
#include "cfgcodec/platform/SystemError.h"
#include "cfgcodec/platform/PathsWin.h"
#include "cfgcodec/platform/TemporaryFiles.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec::platform {

FileHandle OpenAnonymousFile(const std::string& folder) {
  FreshTemporaryNames names(folder);
  std::wstring wide;
  while (const std::optional<std::string> name = names.Next()) {
    if (!WideFilePath(*name, wide)) return {};
    // Deleted when its last handle closes: nothing is left however the process ends.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return FileHandle(AdoptHandle(handle, 0));
    if (::GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

std::optional<std::string> CreatePrivateFile(const std::string& folder, const std::string& prefix,
                                             const std::string& suffix, std::span<const std::uint8_t> content,
                                             int& error) {
  FreshTemporaryNames names(folder, prefix, suffix);
  // The user's temporary folder is private to the user already; the file
  // takes that folder's permissions.
  while (const std::optional<std::string> name = names.Next()) {
    const std::string& path = *name;
    std::wstring wide;
    if (!WideFilePath(path, wide)) {
      error = static_cast<int>(::GetLastError());
      return std::nullopt;
    }
    const HANDLE created =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      error = static_cast<int>(::GetLastError());
      if (error == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    FileHandle handle(AdoptHandle(created, _O_WRONLY | _O_BINARY));
    const bool written = handle.valid() && WriteFully(handle.get(), content.data(), content.size()) && handle.close();
    if (!written) {
      error = LastSystemError();
      handle.close();
      ::DeleteFileW(wide.c_str());
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;  // `error` is ERROR_FILE_EXISTS
}

bool RemovePrivateFile(const std::string& path, int& error) {
  std::wstring wide;
  if (WideFilePath(path, wide) && ::DeleteFileW(wide.c_str())) return true;
  error = static_cast<int>(::GetLastError());
  return false;
}

}  // namespace cfgcodec::platform
