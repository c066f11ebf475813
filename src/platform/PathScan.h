// How the path functions find a path's separators in text of any character
// type: narrow UTF-8, window text (char16_t) and Windows' wide strings. Every
// separator is ASCII, so a unit outside ASCII is never one. Internal to the
// platform library.
#pragma once

#include <string_view>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec::platform::scan {

template <class Char>
bool IsSeparator(Char c) {
  return static_cast<char32_t>(c) < 0x80 && IsPathSeparator(static_cast<char>(c));
}

// The length of the folder part: up to and including the last separator.
template <class Char>
std::size_t FolderLength(std::basic_string_view<Char> path) {
  for (std::size_t end = path.size(); end > 0; --end)
    if (IsSeparator(path[end - 1])) return end;
  return 0;
}

}  // namespace cfgcodec::platform::scan
