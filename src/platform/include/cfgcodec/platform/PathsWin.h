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

// `path` in the form the W file functions take whatever its length, with or
// without the system's long-path setting: a path whose full form reaches
// kLongPathFrom characters gets the \\?\ prefix on that full form
// (\\?\UNC\server\share\... for \\server\share\...), which lifts the
// 260-character limit; any other path, and one already in the \\?\ or the
// \\.\ namespace, is returned as it is. The full form is the one the system
// would resolve anyway, so the prefix changes which file is meant in no case.
inline constexpr std::size_t kLongPathFrom = 248;  // a folder's limit, the lowest: MAX_PATH less an 8.3 name
std::wstring LongPathForm(const std::wstring& path);

// WidePath (TextWin.h) and LongPathForm in one: the wide path for a W file
// function. False, with the error set, as WidePath.
bool WideFilePath(std::string_view path, std::wstring& wide);

}  // namespace cfgcodec::platform
