// Wide text for Windows' W functions, and back. Every narrow path of ours is
// UTF-8 and is widened as UTF-8, named so rather than through the ANSI code
// page: the manifest every program of ours carries (cmake/utf8.manifest, and
// the window's own) makes that code page UTF-8 anyway, and this way a path
// stays the same path in a process without one. Included only by Windows
// sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cfgcodec::platform {

// `path` (UTF-8) widened into `wide`. False, with ERROR_NO_UNICODE_TRANSLATION,
// when the path is not well-formed UTF-8: a replaced character would name
// another file.
bool WidePath(std::string_view path, std::wstring& wide);

// A wide path from the system as UTF-8; nullopt, with
// ERROR_NO_UNICODE_TRANSLATION, when it holds an unpaired surrogate, which no
// UTF-8 path can name.
std::optional<std::string> NarrowPath(std::wstring_view wide);

// Wide text that is shown or passed on rather than opened (the system's
// messages, the environment's values) as UTF-8, each unpaired surrogate
// becoming U+FFFD.
std::string NarrowText(std::wstring_view wide);

}  // namespace cfgcodec::platform
