// Window text as both windows hold it in the shared layer: UTF-16 in a
// std::u16string, converted at the edges (QString on Linux, wchar_t on
// Windows). With it the few pure text rules both windows follow; the folder
// part of a path is the platform's WindowFolderPart (platform/Paths.h).
#pragma once

#include <string>
#include <string_view>

namespace cfgcodec {

// UTF-8 to UTF-16. A byte that does not start or continue a well-formed
// sequence becomes U+FFFD, so that text from the system (an exception's
// what(), an error message) is always shown, if imperfectly.
std::u16string FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD. For the standard error
// stream, the last place an error goes when no box can show it.
std::string ToUtf8(std::u16string_view text);

// A dialog's default extension as the item dialogs want it: "*.ini" and
// ".ini" both become "ini", so a typed "name" is completed to "name.ini".
std::u16string DefaultSuffixFor(std::u16string_view defaultExtension);

}  // namespace cfgcodec
