// Helpers the Windows sources of the file layer share: narrow paths (in the
// ANSI code page, which the programs' manifest makes UTF-8) to the wide form
// the W functions take, and native handles behind descriptors.
// Included only by the Windows sources.
#pragma once

#include <windows.h>

#include <string>

namespace cfgcodec {

// `path` in the ANSI code page, widened. False (with ERROR_NO_UNICODE_TRANSLATION)
// when the bytes are not text of that code page.
bool WidePath(const std::string& path, std::wstring& wide);

// Wide text to the ANSI code page; empty when it cannot be converted.
std::string NarrowText(const wchar_t* text, std::size_t length);

// The native handle behind a descriptor, INVALID_HANDLE_VALUE if none.
HANDLE NativeHandle(int fd);

// A descriptor that owns `handle` (closed with it); -1 with the handle closed
// when none can be made.
int AdoptHandle(HANDLE handle, int flags);

}  // namespace cfgcodec
