// Windows: the C runtime's descriptors (each open file of the codec is one)
// and narrow paths in UTF-8, the code page the program's manifest sets; the
// library's own narrow conversion would follow the C locale instead.
#include "cli/BatchSystem.h"

namespace cfgcodec {

std::size_t OpenFileLimit() {
  // The C runtime's low-level descriptors: 2048 in MSVCRT, whatever the
  // stdio limit says.
  return 2048;
}

std::filesystem::path PathFromNarrow(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string NarrowFromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace cfgcodec
