// The glob matcher behind --exclude (see ExcludeGlob.h). Backtracking only to
// the last `*` keeps it linear in practice and free of recursion, whatever
// pattern someone passes.
#include "ExcludeGlob.h"

#include <algorithm>
#include <utility>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

// Matches the bracket expression starting at pattern[at] ('[') against `c`.
// Sets `next` past its ']'; false in `closed` when there is none, and then
// the '[' is an ordinary character.
bool MatchSet(std::string_view pattern, std::size_t at, char c, std::size_t& next, bool& closed) {
  std::size_t i = at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char low = pattern[i];
    if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      i += 2;
      high = pattern[i];
      if (high == '\\' && i + 1 < pattern.size()) high = pattern[++i];
    }
    const auto u = static_cast<unsigned char>(c);
    if (static_cast<unsigned char>(low) <= u && u <= static_cast<unsigned char>(high)) matched = true;
    ++i;
  }
  closed = i < pattern.size();
  next = i + 1;
  return c != '/' && matched != negated;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  // Where to resume after the last '*': the pattern just past it, and the
  // text one further than it had taken.
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    bool step = false;
    std::size_t nextP = p + 1;
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        starP = ++p;
        starT = t;
        continue;
      }
      if (c == '?') {
        step = text[t] != '/';
      } else if (c == '[') {
        bool closed = false;
        step = MatchSet(pattern, p, text[t], nextP, closed);
        if (!closed) {
          step = text[t] == '[';
          nextP = p + 1;
        }
      } else if (c == '\\' && p + 1 < pattern.size()) {
        step = text[t] == pattern[p + 1];
        nextP = p + 2;
      } else {
        step = text[t] == c;
      }
    }
    if (step) {
      p = nextP;
      ++t;
    } else if (starP != std::string_view::npos && text[starT] != '/') {
      // The last '*' takes one more character, never a '/'.
      p = starP;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ExcludeList::ExcludeList(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

bool ExcludeList::Excludes(std::string_view relative) const {
  if (patterns_.empty()) return false;
  std::string path(relative);
  std::replace_if(path.begin(), path.end(), [](char c) { return platform::IsPathSeparator(c); }, '/');
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::string_view name = platform::NameAfterLastForwardSlash(path);
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    return GlobMatches(pattern, pattern.find('/') == std::string::npos ? name : std::string_view(path));
  });
}

}  // namespace cfgcodec
