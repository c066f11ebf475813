// cfgcodecw.exe's standard handles and its message box, on Windows.
#include <windows.h>

#include <string>

#include "ResultBox.h"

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

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  // With no buffer this call only measures. The length is passed explicitly, so the size counts no
  // terminator; the wstring below supplies its own.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring(text.begin(), text.end());  // not UTF-8: byte by byte
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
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
