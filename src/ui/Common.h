// Shared routines of the window: the conversion of window text into narrow paths.
#pragma once

#include <string>

// Null-terminated UTF-16 text to the narrow encoding the platform's file
// functions expect (UTF-8 on Linux). Text that cannot be converted without
// loss yields an empty string, so an action on it fails instead of working on
// a different file than the one picked.
std::string WideToAnsi(const char16_t* text);
