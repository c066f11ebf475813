// The platform seam under the accessor: the few calls whose Windows and POSIX
// forms differ. Each has one source per platform.
#pragma once

#include <cstdint>

namespace cfgcodec {

// Current directory into `buffer` of `size` bytes. Returns its length without
// the terminating zero when it fits, the size needed (zero included) when it
// does not, and 0 when it cannot be read.
std::uint32_t PlatformCurrentDirectory(char* buffer, std::uint32_t size);

// Removes a file; the outcome is not reported.
void PlatformDeleteFile(const char* path);

// Flushes the system's private-profile cache for `path` where the platform has
// one; elsewhere there is nothing to flush.
void PlatformFlushProfileCache(const char* path);

}  // namespace cfgcodec
