// The accessor's narrow-path calls on Windows: the ANSI functions the
// accessor's design names.
#include <windows.h>

#include "cfgcodec/platform/NarrowFiles.h"

namespace cfgcodec::platform {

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

}  // namespace cfgcodec::platform
