// The POSIX path rule: "/" is the one separator; a backslash or a colon is
// part of a name.
#include "cfgcodec/platform/Paths.h"

#include <climits>

namespace cfgcodec::platform {

char PathSeparator() { return '/'; }

std::size_t LongestPath() { return PATH_MAX - 1; }

bool IsPathSeparator(char c) { return c == '/'; }

std::string_view WithoutTrailingSeparator(std::string_view folder) {
  // The root is "/" itself.
  if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

bool IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }

bool NamesDataStream(std::string_view) { return false; }

std::u16string_view WindowFolderPart(std::u16string_view path) { return FolderPart(path); }

}  // namespace cfgcodec::platform
