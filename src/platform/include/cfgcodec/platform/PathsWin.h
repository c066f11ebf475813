// The path functions only Windows has, for wide paths as the W functions take
// them. Included only by Windows sources.
#pragma once

#include <string>
#include <string_view>

namespace cfgcodec::platform {

// NamePart (Paths.h) of a wide path.
std::wstring_view NamePart(std::wstring_view path);

// Whether `path` names a device rather than a file: CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, CONIN$ or CONOUT$ as its last part, with or without
// an extension, in any folder, or anything in the \\.\ device namespace.
bool IsDeviceName(std::wstring_view path);

// The absolute form of `path` (GetFullPathNameW: the current folder put in
// front of a relative path, "." and ".." parts resolved, "/" made "\\");
// empty with the error set when there is none.
std::wstring FullPath(const std::wstring& path);

}  // namespace cfgcodec::platform
