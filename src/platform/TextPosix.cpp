// Text for the system's narrow file functions on POSIX.
#include "cfgcodec/platform/Text.h"

namespace cfgcodec::platform {

// File names here are bytes, conventionally UTF-8. The conversion is strict:
// an unpaired surrogate has no UTF-8 form, and replacing it would name
// another file.
std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text).value_or(std::string()); }

}  // namespace cfgcodec::platform
