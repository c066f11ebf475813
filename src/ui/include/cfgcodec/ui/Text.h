// Window text as both windows hold it in the shared layer: UTF-16 in a
// std::u16string, converted at the edges (QString on Linux, wchar_t on
// Windows; UTF-8 through platform/Text.h). With it the few pure text rules
// both windows follow; the folder part of a path is the platform's
// WindowFolderPart (platform/Paths.h).
#pragma once

#include <string>
#include <string_view>

namespace cfgcodec {

// A dialog's default extension as the item dialogs want it: "*.ini" and
// ".ini" both become "ini", so a typed "name" is completed to "name.ini".
std::u16string DefaultSuffixFor(std::u16string_view defaultExtension);

}  // namespace cfgcodec
