// Windows: narrow paths in UTF-8, the code page the program's manifest sets;
// the library's own narrow conversion would follow the C locale instead.
#include "cfgcodec/platform/FilesystemPaths.h"

namespace cfgcodec::platform {

std::filesystem::path PathFromNarrow(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string NarrowFromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace cfgcodec::platform
