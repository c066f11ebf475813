// --exclude's patterns: which files and folders of a batch are left out. The
// matcher is our own, so that a pattern means the same on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cfgcodec {

// Whether `text` matches the glob `pattern` as a whole. `*` matches any run
// of characters and `?` any one character, neither of them '/'; `[abc]`,
// `[a-z]` and `[!a-z]` (or `[^a-z]`) match one character of a set, never '/';
// a backslash makes the next character stand for itself. A `[` without its
// `]` stands for itself.
bool GlobMatches(std::string_view pattern, std::string_view text);

class ExcludeList {
 public:
  ExcludeList() = default;
  explicit ExcludeList(std::vector<std::string> patterns);

  // Whether the file or folder at `relative` (its path below the walked
  // folder, in the system's separators) is left out: a pattern without '/'
  // is matched against its name, one with '/' against the whole path, with
  // '/' between folders on every system.
  bool Excludes(std::string_view relative) const;
  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace cfgcodec
