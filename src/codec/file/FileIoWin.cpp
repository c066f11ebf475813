// The file layer's opens on Windows (FileIo.h) and the prefix read of a named
// file. Files are opened with the W
// functions from UTF-8 paths (cfgcodec/platform/TextWin.h) and held as CRT descriptors
// over their handles (cfgcodec/platform/FilesWin.h); errors are GetLastError() codes.
#include <fcntl.h>
#include <io.h>

#include <utility>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/FileLocksWin.h"
#include "cfgcodec/platform/FilesWin.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/PathsWin.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec {

using platform::AdoptHandle;
using platform::IsDirectory;
using platform::NativeHandle;
using platform::ReadSome;

namespace {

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

// The final path of what `handle` is open on (links, junctions and mapped
// drives resolved, as \\?\C:\... or \\?\UNC\...); empty when the
// system cannot say.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.assign(length, L'\0');  // too small: `length` counts the terminator
  }
  return {};
}

// Whether the file open as `handle` is `relative` beneath the folder whose
// final path is `root`, reached through no link or junction among the
// folders on the way: a folder swapped for a link after the walk listed it
// would make the final path another.
bool IsBeneath(HANDLE handle, const std::wstring& root, const char* relative) {
  std::wstring expected;
  if (!platform::WidePath(relative, expected)) return false;
  for (wchar_t& c : expected)
    if (c == L'/') c = L'\\';
  if (root.empty() || root.back() != L'\\') expected.insert(expected.begin(), L'\\');
  expected.insert(0, root);
  const std::wstring actual = FinalPath(handle);
  return !actual.empty() &&
         ::CompareStringOrdinal(actual.data(), static_cast<int>(actual.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

OpenInputResult OpenInputFile(const char* path, InputFile& file) {
  std::wstring wide;
  if (!platform::WideFilePath(path, wide)) return OpenInputResult::Unreadable;
  if (wide.empty()) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return OpenInputResult::Unreadable;
  }
  // Checked by name first: opening CON would read the console.
  if (platform::IsDeviceName(wide)) return OpenInputResult::DeviceName;
  return AcceptInput(OpenForReading(wide), file);
}

OpenInputResult OpenInputFileToRewrite(const char* path, InputFile& file) {
  std::wstring wide;
  if (!platform::WideFilePath(path, wide)) return OpenInputResult::Unreadable;
  const std::wstring full = wide.empty() || platform::IsDeviceName(wide) ? std::wstring() : platform::FullPath(wide);
  // Opened only while no writer of ours is in the middle of replacing it,
  // where the file may be briefly missing or half-moved (Wine's ReplaceFileW
  // moves the old file away before the new one takes its name).
  platform::WriterLock lock;
  if (!full.empty() && !lock.Lock(full)) return OpenInputResult::Unreadable;
  return OpenInputFile(path, file);
}

bool InputRoot::Open(const std::string& path) {
  path_ = path;
  std::wstring wide;
  if (!platform::WideFilePath(path, wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // Followed: the user named this folder. Where its final path cannot be
  // had (some network file systems), files beneath it are checked as
  // before, at their last part only.
  const HANDLE folder = OpenForReading(wide);
  if (folder != INVALID_HANDLE_VALUE) {
    finalPath_ = FinalPath(folder);
    ::CloseHandle(folder);
  }
  return true;
}

OpenInputResult OpenInputFileBeneath(const InputRoot& root, const char* relative, bool followLast,
                                     InputFile& file) {
  const std::string path = platform::JoinPath(root.path(), relative);
  std::wstring wide;
  if (!platform::WideFilePath(path, wide)) return OpenInputResult::Unreadable;
  if (platform::IsDeviceName(wide)) return OpenInputResult::DeviceName;
  // The last part is opened as itself, so that a link there is seen as one;
  // then the final path of what was opened shows whether a folder on the
  // way was a link. A link at the end that the caller follows is opened
  // again through it once its own place has passed that test, a moment in
  // which a folder could still be swapped: with --follow-links only.
  HANDLE handle = OpenForReading(wide, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return AcceptInput(handle, file);
  const bool link = IsLinkToAnotherName(handle);
  const bool beneath = root.finalPath().empty() || IsBeneath(handle, root.finalPath(), relative);
  if (!beneath || (link && !followLast)) {
    ::CloseHandle(handle);
    return OpenInputResult::SymbolicLink;
  }
  if (link) {
    ::CloseHandle(handle);
    handle = OpenForReading(wide);
  }
  return AcceptInput(handle, file);
}

std::int64_t ReadFilePrefix(const char* path, std::uint8_t* buffer, std::size_t size) {
  std::wstring wide;
  if (!platform::WideFilePath(path, wide) || wide.empty()) return -1;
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

bool ParentFolderExists(const std::string& path) {
  std::wstring wide;
  if (!platform::WideFilePath(platform::ParentFolder(path), wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace cfgcodec
