// The path functions that are the same on every system apart from the
// separator rule, which PathsPosix.cpp or PathsWin.cpp supplies.
#include "cfgcodec/platform/Paths.h"

#include "PathScan.h"

namespace cfgcodec::platform {

// The last separator stays with the folder, so FolderPart and NamePart together give back the
// whole path: "a/b" splits into "a/" and "b".
std::string_view FolderPart(std::string_view path) { return path.substr(0, scan::FolderLength(path)); }

std::u16string_view FolderPart(std::u16string_view path) { return path.substr(0, scan::FolderLength(path)); }

std::string_view NamePart(std::string_view path) { return path.substr(scan::FolderLength(path)); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder gets no separator, which would turn a relative name into a rooted one.
  const bool between = !folder.empty() && !IsPathSeparator(folder.back());
  std::string path;
  path.reserve(folder.size() + (between ? 1 : 0) + name.size());
  path.append(folder);
  if (between) path += PathSeparator();
  path.append(name);
  return path;
}

std::string_view ParentFolder(std::string_view path) {
  const std::string_view folder = FolderPart(path);
  // A bare name lies in the current folder, hence "."; "/x" gives "/".
  return folder.empty() ? std::string_view(".") : WithoutTrailingSeparator(folder);
}

// Takes "a" off "a/b" and leaves "b"; a leading or doubled separator gives an empty folder. On
// false both arguments are unchanged, and `rest` holds the final name.
bool SplitFirstFolder(std::string_view& rest, std::string_view& folder) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (IsPathSeparator(rest[i])) {
      folder = rest.substr(0, i);
      rest.remove_prefix(i + 1);
      return true;
    }
  }
  return false;
}

// Both slashes count on every system, unlike in NamePart, but a colon does not.
std::string_view NameAfterLastSlash(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view NameAfterLastForwardSlash(std::string_view path) {
  const std::size_t last = path.rfind('/');
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool HoldsAnySeparator(std::string_view text) { return text.find_first_of("/\\:") != std::string_view::npos; }

}  // namespace cfgcodec::platform
