// The system's error codes on Windows: GetLastError() and FormatMessageW's
// sentence, as UTF-8.
#include <windows.h>

#include "cfgcodec/platform/SystemError.h"
#include "cfgcodec/platform/TextWin.h"

namespace cfgcodec::platform {

std::string SystemErrorText(int error) {
  // Where Windows forbids what POSIX allows, the reason names the cause: the
  // system's own sentence ("Sharing violation" under Wine) leaves people
  // looking for a fault of ours.
  if (error == ERROR_SHARING_VIOLATION)
    return "another program has the file open and does not share it (close it there and try again)";
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length != 0 && text != nullptr) {
    std::wstring message(text, length);
    ::LocalFree(text);
    // The system's sentences end in ".\r\n"; messages here put the reason last,
    // as strerror gives it.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.'))
      message.pop_back();
    out = NarrowText(message);
  } else if (text != nullptr) {
    ::LocalFree(text);
  }
  if (out.empty()) out = "system error " + std::to_string(static_cast<unsigned>(error));
  return out;
}

int LastSystemError() {
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? static_cast<int>(error) : ERROR_IO_DEVICE;
}

}  // namespace cfgcodec::platform
