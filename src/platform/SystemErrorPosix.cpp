// The system's error codes on POSIX: errno and strerror's text.
#include <cerrno>
#include <cstring>

#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec::platform {

std::string SystemErrorText(int error) { return std::strerror(error); }

int LastSystemError() { return errno != 0 ? errno : EIO; }

}  // namespace cfgcodec::platform
