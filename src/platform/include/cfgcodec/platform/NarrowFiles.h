// The calls the INI accessor makes on narrow ("ANSI") paths, whose Windows
// and POSIX forms differ: the current folder, removing a file, and flushing
// the system's private-profile cache. One source per system
// (NarrowFilesPosix.cpp, NarrowFilesWin.cpp).
#pragma once

#include <cstdint>

namespace cfgcodec::platform {

// Current directory into `buffer` of `size` bytes. Returns its length without
// the terminating zero when it fits, the size needed (zero included) when it
// does not, and 0 when it cannot be read.
std::uint32_t PlatformCurrentDirectory(char* buffer, std::uint32_t size);

// Removes a file; the outcome is not reported.
void PlatformDeleteFile(const char* path);

// Flushes the system's private-profile cache for `path` where the platform has
// one; elsewhere there is nothing to flush.
void PlatformFlushProfileCache(const char* path);

}  // namespace cfgcodec::platform
