// The Windows path rule: "\" and "/" both end a folder, and so does a drive's
// ":" ("C:x" is x in the current folder of drive C:). With it the names
// Windows keeps for devices.
#include "cfgcodec/platform/PathsWin.h"

#include <windows.h>

#include <string>

#include "PathScan.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec::platform {

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

char PathSeparator() { return '\\'; }

std::size_t LongestPath() { return 32767 * 3; }

bool IsPathSeparator(char c) { return IsSlash(c) || c == ':'; }

std::string_view WithoutTrailingSeparator(std::string_view folder) {
  // "C:" keeps its colon: without it, it would name no folder at all.
  if (folder.empty() || !IsSlash(folder.back())) return folder;
  const std::string_view rest = folder.substr(0, folder.size() - 1);
  // "\" is the current drive's root and "C:\" the root of C:, where "C:"
  // alone would be the current folder of C:.
  if (rest.empty() || rest.back() == ':') return folder;
  return rest;
}

bool IsAbsolutePath(std::string_view path) {
  // "\\server\share\x", "\\?\C:\x" and "\\.\COM1" all start with two slashes.
  if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) return true;
  return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSlash(path[2]);
}

std::u16string_view WindowFolderPart(std::u16string_view path) {
  // The window keeps the rule of the class library it follows: "/" is no
  // separator to it.
  const std::size_t last = path.find_last_of(u"\\:");
  return last == std::u16string_view::npos ? std::u16string_view() : path.substr(0, last + 1);
}

std::wstring_view NamePart(std::wstring_view path) { return path.substr(scan::FolderLength(path)); }

bool NamesDataStream(std::string_view path) {
  // The prefixes that hold a colon of their own: the long-path one and a drive.
  if (path.starts_with(R"(\\?\)") || path.starts_with("//?/")) path.remove_prefix(4);
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    path.remove_prefix(2);
  const std::size_t colon = path.find(':');
  // A colon that only ends the name ("con:") names a device, told apart
  // elsewhere; one with more after it names a stream.
  return colon != std::string_view::npos && colon + 1 < path.size();
}

bool IsDeviceName(std::wstring_view path) {
  if (path.starts_with(L"\\\\.\\") || path.starts_with(L"//./")) return true;
  // Here a colon ends the name rather than a folder ("con:" is CON); a drive
  // prefix is cut off below.
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name(path.substr(slash == std::wstring_view::npos ? 0 : slash + 1));
  // A drive-relative name, "C:NUL".
  if (name.size() >= 2 && name[1] == L':') name.erase(0, 2);
  // The extension does not matter, nor trailing spaces or a colon: "nul.txt",
  // "NUL ", "con:" are all devices.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (wchar_t& c : name)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kPlain)
    if (name == device) return true;
  if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"))) {
    const wchar_t digit = name[3];
    // Windows also takes the superscript digits one to three as port numbers.
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}

std::wstring LongPathForm(const std::wstring& path) {
  if (path.empty() || path.starts_with(LR"(\\?\)") || path.starts_with(LR"(\\.\)") ||
      path.starts_with(L"//?/") || path.starts_with(L"//./"))
    return path;
  // A short absolute path stays short; a short relative one may still lie
  // in a deep current folder, which only its full form tells.
  const bool absolute = (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
                         (path[1] == L'\\' || path[1] == L'/')) ||
                        (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'));
  if (absolute && path.size() < kLongPathFrom) return path;
  const std::wstring full = FullPath(path);
  if (full.empty() || full.size() < kLongPathFrom) return path;
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

bool WideFilePath(std::string_view path, std::wstring& wide) {
  if (!WidePath(path, wide)) return false;
  wide = LongPathForm(wide);
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size needed, its terminating zero included
  }
}

}  // namespace cfgcodec::platform
