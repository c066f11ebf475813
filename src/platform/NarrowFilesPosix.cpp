// The accessor's narrow-path calls on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "cfgcodec/platform/NarrowFiles.h"

namespace cfgcodec::platform {

std::uint32_t PlatformCurrentDirectory(char* buffer, std::uint32_t size) {
  if (::getcwd(buffer, size) != nullptr) return static_cast<std::uint32_t>(std::strlen(buffer));
  if (errno != ERANGE) return 0;
  // Too long for the buffer: report the size it would need, zero included.
  std::error_code error;
  const std::string path = std::filesystem::current_path(error).string();
  if (error) return 0;
  return static_cast<std::uint32_t>(path.size() + 1);
}

void PlatformDeleteFile(const char* path) { ::unlink(path); }

// POSIX has no private-profile cache, and nothing is ever written through an
// accessor, so there is nothing to flush.
void PlatformFlushProfileCache(const char*) {}

}  // namespace cfgcodec::platform
