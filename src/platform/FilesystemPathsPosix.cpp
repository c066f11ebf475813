// POSIX: paths are bytes, taken as they are.
#include "cfgcodec/platform/FilesystemPaths.h"

namespace cfgcodec::platform {

std::filesystem::path PathFromNarrow(const std::string& path) { return std::filesystem::path(path); }

std::string NarrowFromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace cfgcodec::platform
