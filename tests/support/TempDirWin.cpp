// The scratch folder and the few system calls the tests need, on Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "TempDir.h"
#include "TestSystem.h"

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 2] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, base);
  if (length == 0 || length > MAX_PATH + 1) throw std::runtime_error("GetTempPathW failed");
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 64; ++attempt) {
    wchar_t name[40];
    std::swprintf(name, 40, L"cfgcodec-test-%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::wstring candidate = std::wstring(base) + name;
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a scratch folder");
}

namespace {

// Removes `folder` and everything in it by the system's own calls on the
// long form of its path (\\?\...), as tests make paths past 260 characters
// there, which std::filesystem cannot remove; read-only files, which
// Windows will not delete, are made writable first.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        ::SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
      const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (isFolder) {
        RemoveTree(path);
      } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::RemoveDirectoryW(path.c_str());  // a link to a folder: the link alone
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempDir::~TempDir() { RemoveTree(LongPath(path_).wstring()); }

// Device names: they name no file in the folder, whatever the folder.
std::vector<std::string> TempDir::makeSpecialFiles() const { return {file("NUL"), file("com1.ini")}; }

const int kMissingFolderError = ERROR_PATH_NOT_FOUND;
const int kNameTooLongError = ERROR_FILENAME_EXCED_RANGE;
const bool kEnvironmentHoldsEmptyValues = false;
const bool kTemporaryFilesAreUnnamed = false;
// GetTempPathW looks at TMP first.
const char kTemporaryFolderVariable[] = "TMP";

// The CRT keeps a copy of the environment for getenv, the system another for
// GetTempPathW and child processes: both change.
void SetEnvironment(const std::string& name, const std::string& value) {
  if (value.empty()) throw std::invalid_argument("Windows cannot hold an empty variable");
  if (::_putenv_s(name.c_str(), value.c_str()) != 0 || !::SetEnvironmentVariableA(name.c_str(), value.c_str()))
    throw std::runtime_error("cannot set " + name);
}

void UnsetEnvironment(const std::string& name) {
  ::_putenv_s(name.c_str(), "");  // an empty value removes it
  ::SetEnvironmentVariableA(name.c_str(), nullptr);
}

void MakePipe(int fds[2]) {
  if (::_pipe(fds, 64 * 1024, _O_BINARY | _O_NOINHERIT) != 0) throw std::runtime_error("_pipe failed");
}

void CloseDescriptor(int fd) { ::_close(fd); }

int OpenExistingFile(const std::filesystem::path& path) {
  return ::_wopen(path.wstring().c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

std::filesystem::path LongPath(const std::filesystem::path& path) {
  return std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(path).wstring());
}
