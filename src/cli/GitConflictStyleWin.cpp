// Windows side of asking git for merge.conflictStyle: git.exe looked up along
// the absolute folders of %PATH% only (CreateProcessW would try the working
// folder, the repository's own, first), started without a window and with
// words of our own, only its three standard handles passed on (NUL, the
// pipe, NUL), its output read up to a bound.
#include <windows.h>

#include <array>
#include <string_view>
#include <vector>

#include "GitConflictStyle.h"

namespace cfgcodec {

namespace {

// Far more than any style's name; what comes after is not read.
constexpr std::size_t kMostOutput = 4096;

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* put() { return &handle_; }
  bool ok() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (ok()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Owns a thread attribute list sized for one attribute.
class AttributeList {
 public:
  AttributeList() {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !::InitializeProcThreadAttributeList(list_, 1, 0, &size)) list_ = nullptr;
  }
  ~AttributeList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool IsAbsoluteFolder(std::wstring_view folder) {
  if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) return true;
  return folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/');
}

std::wstring FindGit() {
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return {};
  std::wstring search(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(L"PATH", search.data(), size);
  if (length == 0 || length >= size) return {};
  search.resize(length);
  for (std::size_t start = 0; start <= search.size();) {
    std::size_t semicolon = search.find(L';', start);
    if (semicolon == std::wstring::npos) semicolon = search.size();
    std::wstring folder = search.substr(start, semicolon - start);
    start = semicolon + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    if (!IsAbsoluteFolder(folder)) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::wstring candidate = folder + L"git.exe";
    const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return candidate;
  }
  return {};
}

Handle OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(
      ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::optional<GitConfigReply> AskGitForConflictStyle() {
  const std::wstring git = FindGit();
  if (git.empty()) return std::nullopt;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle reading, writing;
  if (!::CreatePipe(reading.put(), writing.put(), &inherited, 0) ||
      !::SetHandleInformation(reading.get(), HANDLE_FLAG_INHERIT, 0))
    return std::nullopt;
  const Handle input = OpenNul(GENERIC_READ), errors = OpenNul(GENERIC_WRITE);
  if (!input.ok() || !errors.ok()) return std::nullopt;
  std::array<HANDLE, 3> passed{input.get(), writing.get(), errors.get()};
  const AttributeList attributes;
  if (attributes.get() == nullptr ||
      !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                   sizeof(passed), nullptr, nullptr))
    return std::nullopt;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = writing.get();
  startup.StartupInfo.hStdError = errors.get();
  startup.lpAttributeList = attributes.get();
  std::wstring line = L"git config --get merge.conflictStyle";
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(git.c_str(), line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr, &startup.StartupInfo,
                        &info))
    return std::nullopt;
  const Handle process(info.hProcess), thread(info.hThread);
  writing.Close();
  GitConfigReply reply{-1, {}};
  std::array<char, 1024> buffer{};
  while (reply.output.size() < kMostOutput) {
    DWORD got = 0;
    if (!::ReadFile(reading.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) break;
    reply.output.append(buffer.data(), got);
  }
  // Past the bound git may be left writing: without a reader it ends.
  reading.Close();
  DWORD code = 0;
  if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process.get(), &code))
    return std::nullopt;
  reply.status = static_cast<int>(code);
  return reply;
}

}  // namespace cfgcodec
