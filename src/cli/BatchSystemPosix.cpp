// POSIX: descriptors up to RLIMIT_NOFILE; paths are bytes, taken as they are.
#include <sys/resource.h>

#include "cli/BatchSystem.h"

namespace cfgcodec {

std::size_t OpenFileLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::filesystem::path PathFromNarrow(const std::string& path) { return std::filesystem::path(path); }

std::string NarrowFromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace cfgcodec
