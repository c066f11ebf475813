// The system's error codes, as every layer passes them on: errno on POSIX,
// GetLastError() on Windows, and the system's own words for them in messages.
// One source per system (SystemErrorPosix.cpp, SystemErrorWin.cpp).
#pragma once

#include <string>

namespace cfgcodec::platform {

// The system's text for an error code, for messages.
std::string SystemErrorText(int error);

// The error code the last failed system call left, read at once
// after the failure and passed on in results, never left for later.
int LastSystemError();

}  // namespace cfgcodec::platform
