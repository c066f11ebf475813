// The line merge: lines interned to numbers, each side diffed against the base
// (the common head and tail taken off first, then Myers' shortest edit
// script), and the two lists of changes walked together in base order.
#include "cfgcodec/ini/LineMerge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace cfgcodec {

namespace {

// Past this many differences a diff stops looking for the shortest script and
// takes the rest as one change: the memory a script needs grows with the
// square of its length, and texts that far apart conflict either way.
constexpr std::size_t kMostDifferences = 1024;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// A side's lines replacing base lines [base0, base1) by side lines [side0, side1).
struct Change {
  std::size_t base0, base1, side0, side1;
};

using Ids = std::vector<std::uint32_t>;

// Myers' greedy shortest edit script between a[a0, a1) and b[b0, b1), whose
// first and last lines differ; the changes found are appended in order.
void Diff(const Ids& a, std::size_t a0, std::size_t a1, const Ids& b, std::size_t b0, std::size_t b1,
          std::vector<Change>& changes) {
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(a1 - a0);
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(b1 - b0);
  if (n == 0 || m == 0) {
    changes.push_back({a0, a1, b0, b1});
    return;
  }
  const std::ptrdiff_t most = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(kMostDifferences));
  const std::ptrdiff_t offset = most + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
  // trace[d]: the front after d - 1 steps, diagonals -d to d.
  std::vector<std::vector<std::ptrdiff_t>> trace;
  const auto front = [&](std::ptrdiff_t diagonal) -> std::ptrdiff_t& {
    return v[static_cast<std::size_t>(offset + diagonal)];
  };
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= most && found < 0; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && front(k - 1) < front(k + 1))) ? front(k + 1) : front(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[a0 + static_cast<std::size_t>(x)] == b[b0 + static_cast<std::size_t>(y)]) ++x, ++y;
      front(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) {
    changes.push_back({a0, a1, b0, b1});
    return;
  }
  // Walk back through the saved fronts, marking each line deleted or inserted.
  std::vector<bool> deleted(static_cast<std::size_t>(n), false), inserted(static_cast<std::size_t>(m), false);
  std::ptrdiff_t x = n, y = m;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const std::vector<std::ptrdiff_t>& saved = trace[static_cast<std::size_t>(d)];
    const auto at = [&](std::ptrdiff_t diagonal) { return saved[static_cast<std::size_t>(diagonal + d)]; };
    const std::ptrdiff_t k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const std::ptrdiff_t prevK = down ? k + 1 : k - 1;
    const std::ptrdiff_t prevX = at(prevK);
    const std::ptrdiff_t prevY = prevX - prevK;
    while (x > prevX + (down ? 0 : 1) && y > prevY + (down ? 1 : 0)) --x, --y;
    if (down) inserted[static_cast<std::size_t>(prevY)] = true;
    else deleted[static_cast<std::size_t>(prevX)] = true;
    x = prevX;
    y = prevY;
  }
  std::size_t i = 0, j = 0;
  const std::size_t un = static_cast<std::size_t>(n), um = static_cast<std::size_t>(m);
  while (i < un || j < um) {
    if ((i < un && deleted[i]) || (j < um && inserted[j])) {
      Change change{a0 + i, a0 + i, b0 + j, b0 + j};
      while (i < un && deleted[i]) ++i;
      while (j < um && inserted[j]) ++j;
      change.base1 = a0 + i;
      change.side1 = b0 + j;
      changes.push_back(change);
    } else {
      ++i;
      ++j;
    }
  }
}

// Where a pure insertion or deletion could stand on any of several lines (a
// line added among copies of itself), it is put as low as it goes, as git's
// diff puts it, so that the two merges find the same changes.
void SlideDown(const Ids& base, const Ids& side, std::vector<Change>& changes) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Change& c = changes[i];
    const std::size_t nextBase = i + 1 < changes.size() ? changes[i + 1].base0 : base.size();
    const std::size_t nextSide = i + 1 < changes.size() ? changes[i + 1].side0 : side.size();
    if (c.side0 == c.side1) {
      while (c.base1 < nextBase && base[c.base0] == base[c.base1]) ++c.base0, ++c.base1, ++c.side0, ++c.side1;
    } else if (c.base0 == c.base1) {
      while (c.side1 < nextSide && side[c.side0] == side[c.side1]) ++c.base0, ++c.base1, ++c.side0, ++c.side1;
    }
  }
}

std::vector<Change> Changes(const Ids& base, const Ids& side) {
  std::size_t head = 0;
  while (head < base.size() && head < side.size() && base[head] == side[head]) ++head;
  std::size_t tail = 0;
  while (tail < base.size() - head && tail < side.size() - head &&
         base[base.size() - 1 - tail] == side[side.size() - 1 - tail])
    ++tail;
  std::vector<Change> changes;
  if (head + tail < base.size() || head + tail < side.size())
    Diff(base, head, base.size() - tail, side, head, side.size() - tail, changes);
  SlideDown(base, side, changes);
  return changes;
}

class Lines {
 public:
  Lines(std::string_view text, std::unordered_map<std::string_view, std::uint32_t>& ids) : lines_(SplitLines(text)) {
    ids_.reserve(lines_.size());
    for (const std::string_view line : lines_)
      ids_.push_back(ids.emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
  }
  const Ids& ids() const { return ids_; }
  std::size_t size() const { return lines_.size(); }
  // Lines [from, to) as one piece of the text.
  std::string_view Span(std::size_t from, std::size_t to) const {
    if (from >= to) return {};
    return {lines_[from].data(), static_cast<std::size_t>(lines_[to - 1].data() + lines_[to - 1].size() - lines_[from].data())};
  }

 private:
  std::vector<std::string_view> lines_;
  Ids ids_;
};

void AppendMarker(std::string& out, char c, const std::string& label, const MergeMarkers& markers) {
  out.append(markers.size, c);
  if (!label.empty()) out.append(" ").append(label);
  out.append(markers.lineEnd);
}

void AppendSide(std::string& out, std::string_view lines, const MergeMarkers& markers) {
  out.append(lines);
  if (!lines.empty() && lines.back() != '\n' && lines.back() != '\r') out.append(markers.lineEnd);
}

}  // namespace

void AppendConflict(std::string& out, std::string_view base, std::string_view ours, std::string_view theirs,
                    const MergeMarkers& markers) {
  AppendMarker(out, '<', markers.ours, markers);
  AppendSide(out, ours, markers);
  if (markers.keepBase) {
    AppendMarker(out, '|', markers.base, markers);
    AppendSide(out, base, markers);
  }
  AppendMarker(out, '=', {}, markers);
  AppendSide(out, theirs, markers);
  AppendMarker(out, '>', markers.theirs, markers);
}

std::size_t LineMerge(std::string_view base, std::string_view ours, std::string_view theirs,
                      const MergeMarkers& markers, std::string& out) {
  std::unordered_map<std::string_view, std::uint32_t> ids;
  const Lines b(base, ids), o(ours, ids), t(theirs, ids);
  const std::vector<Change> mine = Changes(b.ids(), o.ids());
  const std::vector<Change> yours = Changes(b.ids(), t.ids());

  std::size_t conflicts = 0;
  std::size_t at = 0;                  // base lines before it are in `out`
  std::ptrdiff_t oursShift = 0, theirsShift = 0;  // side line = base line + shift, outside changes
  const auto sideAt = [](std::size_t baseLine, std::ptrdiff_t shift) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(baseLine) + shift);
  };
  const auto shiftAfter = [](const Change& c) {
    return static_cast<std::ptrdiff_t>(c.side1 - c.side0) - static_cast<std::ptrdiff_t>(c.base1 - c.base0);
  };
  std::size_t i = 0, j = 0;
  while (i < mine.size() || j < yours.size()) {
    const bool oursFirst = j == yours.size() || (i < mine.size() && mine[i].base1 < yours[j].base0);
    const bool theirsFirst = i == mine.size() || (j < yours.size() && yours[j].base1 < mine[i].base0);
    if (oursFirst || theirsFirst) {
      const Change& c = oursFirst ? mine[i++] : yours[j++];
      out.append(b.Span(at, c.base0));
      out.append((oursFirst ? o : t).Span(c.side0, c.side1));
      at = c.base1;
      (oursFirst ? oursShift : theirsShift) += shiftAfter(c);
      continue;
    }
    // Overlapping or touching changes: one stretch of the base, grown while a
    // further change of either side overlaps or touches it.
    std::size_t base0 = std::min(mine[i].base0, yours[j].base0);
    std::size_t base1 = base0;
    const std::size_t ours0 = sideAt(base0, oursShift), theirs0 = sideAt(base0, theirsShift);
    for (bool grew = true; grew;) {
      grew = false;
      if (i < mine.size() && mine[i].base0 <= base1) {
        base1 = std::max(base1, mine[i].base1);
        oursShift += shiftAfter(mine[i++]);
        grew = true;
      }
      if (j < yours.size() && yours[j].base0 <= base1) {
        base1 = std::max(base1, yours[j].base1);
        theirsShift += shiftAfter(yours[j++]);
        grew = true;
      }
    }
    std::size_t ours1 = sideAt(base1, oursShift), theirs1 = sideAt(base1, theirsShift);
    out.append(b.Span(at, base0));
    at = base1;
    std::size_t o0 = ours0, t0 = theirs0;
    if (!markers.keepBase) {
      // What both sides have alike at the stretch's ends is no conflict.
      while (o0 < ours1 && t0 < theirs1 && o.ids()[o0] == t.ids()[t0]) ++o0, ++t0;
      while (ours1 > o0 && theirs1 > t0 && o.ids()[ours1 - 1] == t.ids()[theirs1 - 1]) --ours1, --theirs1;
    }
    const bool same = ours1 - o0 == theirs1 - t0 &&
                      std::equal(o.ids().begin() + static_cast<std::ptrdiff_t>(o0),
                                 o.ids().begin() + static_cast<std::ptrdiff_t>(ours1),
                                 t.ids().begin() + static_cast<std::ptrdiff_t>(t0));
    out.append(o.Span(ours0, o0));
    if (same) {
      out.append(o.Span(o0, ours1));
    } else {
      AppendConflict(out, b.Span(base0, base1), o.Span(o0, ours1), t.Span(t0, theirs1), markers);
      ++conflicts;
    }
    out.append(o.Span(ours1, sideAt(base1, oursShift)));
  }
  out.append(b.Span(at, b.size()));
  return conflicts;
}

}  // namespace cfgcodec
