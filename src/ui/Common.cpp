// Window text to narrow paths.
#include "Common.h"

#include "cfgcodec/platform/Text.h"

std::string WideToAnsi(const char16_t* text) { return cfgcodec::platform::Utf16ToAnsi(text); }
