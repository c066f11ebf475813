// The platform seam on Windows: the ANSI functions the accessor's design names,
// and wide text to the ANSI code page.
#include <windows.h>

#include <climits>

#include "system/Platform.h"

namespace cfgcodec {

std::uint32_t PlatformCurrentDirectory(char* buffer, std::uint32_t size) {
  // Already the documented contract: the length when it fits, the size needed
  // (zero included) when it does not, 0 on failure.
  return ::GetCurrentDirectoryA(size, buffer);
}

void PlatformDeleteFile(const char* path) { ::DeleteFileA(path); }

// Writes any cached profile data for `path` to disk. Nothing is written through
// an accessor, so the result does not matter (Wine reports 0 here).
void PlatformFlushProfileCache(const char* path) {
  ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

// A character the code page lacks would come out as '?' or a look-alike and
// name another file: such text gives an empty string. UTF-8 holds everything
// but unpaired surrogates, which WC_ERR_INVALID_CHARS refuses; for it Windows
// forbids the best-fit flag and the default-character report.
std::string PlatformWideToNarrow(const char16_t* text, std::size_t length) {
  if (length == 0 || length > INT_MAX) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text);
  const int size = static_cast<int>(length);
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const lossy = utf8 ? nullptr : &usedDefault;
  const int bytes = ::WideCharToMultiByte(CP_ACP, flags, wide, size, nullptr, 0, nullptr, lossy);
  if (bytes <= 0 || usedDefault) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_ACP, flags, wide, size, out.data(), bytes, nullptr, lossy) != bytes || usedDefault)
    return {};
  return out;
}

}  // namespace cfgcodec
