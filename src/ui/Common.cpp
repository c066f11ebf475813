// Window text to narrow paths.
#include "ui/Common.h"

#include "platform/Text.h"

std::string WideToAnsi(const char16_t* text) { return cfgcodec::platform::Utf16ToAnsi(text); }
