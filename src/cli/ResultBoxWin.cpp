// cfgcodecw.exe's standard handles and its message box, on Windows.
#include <windows.h>

#include <string>

#include "ResultBox.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

namespace {

bool RedirectedHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when it
  // fails; neither counts as redirected.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(handle);
  // A console is FILE_TYPE_CHAR, so output going to one does not count as redirected.
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Shown only: a byte that is not UTF-8 becomes U+FFFD rather than hiding the rest.
std::wstring Wide(const std::string& text) {
  const std::u16string wide = platform::Utf8ToUtf16Lossy(text);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

bool StandardStreamsRedirected() {
  return RedirectedHandle(STD_OUTPUT_HANDLE) || RedirectedHandle(STD_ERROR_HANDLE);
}

void ShowResultBox(const std::string& text, bool failed) {
  const UINT icon = failed ? MB_ICONERROR : MB_ICONINFORMATION;
  ::MessageBoxW(nullptr, Wide(text).c_str(), Wide(kResultBoxTitle).c_str(), MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace cfgcodec
