#include "LineDiff.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace cfgcodec::ini {

namespace {

using Index = std::ptrdiff_t;

// A line is found "many times" over the other side from about the square
// root of its own side's length on (a power of two), at most this often.
constexpr std::size_t kManyTimesAtMost = 1024;
// How far around a line found many times the run of unmatched lines is looked at.
constexpr Index kRunWindow = 100;
// A snake (a run of equal lines on the path) this long counts as a good one.
constexpr Index kGoodSnake = 20;
// Past this edit cost the search may stop at a path that went far along a
// good snake; past the larger of it and about the square root of the
// lines it takes the furthest path it has.
constexpr Index kHeuristicCost = 256;
constexpr Index kFarAhead = 4;

Index RoughRoot(std::size_t n) {
  Index root = 1;
  for (; n > 0; n >>= 2) root <<= 1;
  return root;
}

// Changed flags of one side's lines, with an unchanged line before the first
// and after the last, so runs can be walked without bounds checks.
class Marks {
 public:
  explicit Marks(std::size_t lines) : flags_(lines + 2, false), lines_(static_cast<Index>(lines)) {}
  bool operator[](Index line) const { return flags_[static_cast<std::size_t>(line + 1)]; }
  void Set(Index line, bool changed) { flags_[static_cast<std::size_t>(line + 1)] = changed; }
  Index lines() const { return lines_; }

 private:
  std::vector<bool> flags_;
  Index lines_;
};

// How often a line appears on the other side.
enum class Found : unsigned char { kNowhere, kFewTimes, kManyTimes };

// Whether line `at`, found many times over the other side, stands among lines
// found nowhere there: then it is taken as changed too, so that it cannot
// pull a match across a wholly changed stretch.
bool AmongUnmatched(const std::vector<Found>& found, Index at, Index first, Index last) {
  first = std::max(first, at - kRunWindow);
  last = std::min(last, at + kRunWindow);
  const auto run = [&](Index step, Index end, Index& nowhere, Index& many) {
    for (Index line = at + step; step < 0 ? line >= end : line <= end; line += step) {
      const Found f = found[static_cast<std::size_t>(line)];
      if (f == Found::kNowhere) ++nowhere;
      else if (f == Found::kManyTimes) ++many;
      else break;
    }
  };
  Index nowhereBefore = 0, manyBefore = 1;
  run(-1, first, nowhereBefore, manyBefore);
  if (nowhereBefore == 0) return false;
  Index nowhereAfter = 0, manyAfter = 1;
  run(+1, last, nowhereAfter, manyAfter);
  if (nowhereAfter == 0) return false;
  const Index many = manyBefore + manyAfter, nowhere = nowhereBefore + nowhereAfter;
  return many * 4 < many + nowhere;
}

// One side of the diff: its lines, which of them are changed, and the lines
// the search looks at (those not settled as changed beforehand).
struct Side {
  explicit Side(const LineIds& lines) : ids(lines), marks(lines.size()) {}
  const LineIds& ids;
  Marks marks;
  LineIds searched;
  std::vector<Index> searchedAt;  // their line numbers in `ids`
};

// Settles the lines of `side` in [first, last] that `other` lacks, or has
// many of among lines it lacks, as changed; the others go to the search.
void SettleUnmatched(Side& side, const std::vector<std::size_t>& countInOther, Index first, Index last) {
  const std::size_t many =
      std::min<std::size_t>(static_cast<std::size_t>(RoughRoot(side.ids.size())), kManyTimesAtMost);
  std::vector<Found> found(side.ids.size(), Found::kFewTimes);
  for (Index line = first; line <= last; ++line) {
    const std::size_t count = countInOther[side.ids[static_cast<std::size_t>(line)]];
    found[static_cast<std::size_t>(line)] =
        count == 0 ? Found::kNowhere : count >= many ? Found::kManyTimes : Found::kFewTimes;
  }
  for (Index line = first; line <= last; ++line) {
    const Found f = found[static_cast<std::size_t>(line)];
    if (f == Found::kFewTimes || (f == Found::kManyTimes && !AmongUnmatched(found, line, first, last))) {
      side.searched.push_back(side.ids[static_cast<std::size_t>(line)]);
      side.searchedAt.push_back(line);
    } else {
      side.marks.Set(line, true);
    }
  }
}

// Where a box is cut in two, and whether each half must be searched for its
// shortest script or may take a shortcut again.
struct Cut {
  Index x, y;
  bool shortestBefore, shortestAfter;
};

// A box of the searched lines: a [x0, x1) against b [y0, y1).
struct Box {
  Index x0, x1, y0, y1;
  bool shortest;
};

// Myers' linear-space search: the furthest reaching paths forward from the
// box's top left and backward from its bottom right, a step of edit cost at
// a time, until they overlap on a diagonal (x - y).
class Search {
 public:
  Search(Side& a, Side& b)
      : a_(a.searched),
        b_(b.searched),
        aSide_(a),
        bSide_(b),
        offset_(static_cast<Index>(b_.size()) + 1),
        forward_(a_.size() + b_.size() + 3),
        backward_(a_.size() + b_.size() + 3),
        mostCost_(std::max(kHeuristicCost, RoughRoot(a_.size() + b_.size() + 3))) {}

  void Run() {
    std::vector<Box> boxes{{0, static_cast<Index>(a_.size()), 0, static_cast<Index>(b_.size()), false}};
    while (!boxes.empty()) {
      Box box = boxes.back();
      boxes.pop_back();
      while (box.x0 < box.x1 && box.y0 < box.y1 && Same(box.x0, box.y0)) ++box.x0, ++box.y0;
      while (box.x0 < box.x1 && box.y0 < box.y1 && Same(box.x1 - 1, box.y1 - 1)) --box.x1, --box.y1;
      if (box.x0 == box.x1) {
        for (Index y = box.y0; y < box.y1; ++y) bSide_.marks.Set(bSide_.searchedAt[static_cast<std::size_t>(y)], true);
      } else if (box.y0 == box.y1) {
        for (Index x = box.x0; x < box.x1; ++x) aSide_.marks.Set(aSide_.searchedAt[static_cast<std::size_t>(x)], true);
      } else {
        const Cut cut = Middle(box);
        boxes.push_back({cut.x, box.x1, cut.y, box.y1, cut.shortestAfter});
        boxes.push_back({box.x0, cut.x, box.y0, cut.y, cut.shortestBefore});
      }
    }
  }

 private:
  static constexpr Index kNotReached = std::numeric_limits<Index>::max();

  bool Same(Index x, Index y) const { return a_[static_cast<std::size_t>(x)] == b_[static_cast<std::size_t>(y)]; }
  Index& Forward(Index diagonal) { return forward_[static_cast<std::size_t>(diagonal + offset_)]; }
  Index& Backward(Index diagonal) { return backward_[static_cast<std::size_t>(diagonal + offset_)]; }

  // A cut inside the box, however the search ended.
  static Cut Inside(const Box& box, Cut cut) {
    cut.x = std::clamp(cut.x, box.x0, box.x1);
    cut.y = std::clamp(cut.y, box.y0, box.y1);
    return cut;
  }

  Cut Middle(const Box& box) {
    const Index lowest = box.x0 - box.y1, highest = box.x1 - box.y0;
    const Index forwardMid = box.x0 - box.y0, backwardMid = box.x1 - box.y1;
    const bool odd = ((forwardMid - backwardMid) & 1) != 0;
    Index fLow = forwardMid, fHigh = forwardMid, bLow = backwardMid, bHigh = backwardMid;
    Forward(forwardMid) = box.x0;
    Backward(backwardMid) = box.x1;
    for (Index cost = 1;; ++cost) {
      bool goodSnake = false;
      // Each step reaches one diagonal further each way, or one nearer where
      // the box ends, keeping the diagonals searched of one parity.
      if (fLow > lowest) Forward(--fLow - 1) = -1;
      else ++fLow;
      if (fHigh < highest) Forward(++fHigh + 1) = -1;
      else --fHigh;
      for (Index d = fHigh; d >= fLow; d -= 2) {
        Index x = Forward(d - 1) >= Forward(d + 1) ? Forward(d - 1) + 1 : Forward(d + 1);
        const Index from = x;
        Index y = x - d;
        while (x < box.x1 && y < box.y1 && Same(x, y)) ++x, ++y;
        if (x - from > kGoodSnake) goodSnake = true;
        Forward(d) = x;
        if (odd && bLow <= d && d <= bHigh && Backward(d) <= x) return Inside(box, {x, y, true, true});
      }
      if (bLow > lowest) Backward(--bLow - 1) = kNotReached;
      else ++bLow;
      if (bHigh < highest) Backward(++bHigh + 1) = kNotReached;
      else --bHigh;
      for (Index d = bHigh; d >= bLow; d -= 2) {
        Index x = Backward(d - 1) < Backward(d + 1) ? Backward(d - 1) : Backward(d + 1) - 1;
        const Index from = x;
        Index y = x - d;
        while (x > box.x0 && y > box.y0 && Same(x - 1, y - 1)) --x, --y;
        if (from - x > kGoodSnake) goodSnake = true;
        Backward(d) = x;
        if (!odd && fLow <= d && d <= fHigh && x <= Forward(d)) return Inside(box, {x, y, true, true});
      }
      if (box.shortest) continue;
      if (goodSnake && cost > kHeuristicCost) {
        if (const auto cut = AfterGoodSnake(box, cost, fLow, fHigh, bLow, bHigh)) return Inside(box, *cut);
      }
      if (cost >= mostCost_) return Inside(box, Furthest(box, fLow, fHigh, bLow, bHigh));
    }
  }

  // A path that went far, ending in (forward) or starting with (backward) a
  // good snake, taken as part of the script.
  std::optional<Cut> AfterGoodSnake(const Box& box, Index cost, Index fLow, Index fHigh, Index bLow, Index bHigh) {
    const Index forwardMid = box.x0 - box.y0, backwardMid = box.x1 - box.y1;
    Index best = 0;
    Cut cut{};
    for (Index d = fHigh; d >= fLow; d -= 2) {
      const Index x = Forward(d), y = x - d;
      const Index worth = (x - box.x0) + (y - box.y0) - (d > forwardMid ? d - forwardMid : forwardMid - d);
      if (worth > kFarAhead * cost && worth > best && box.x0 + kGoodSnake <= x && x < box.x1 &&
          box.y0 + kGoodSnake <= y && y < box.y1 && SnakeBefore(x, y)) {
        best = worth;
        cut = {x, y, true, false};
      }
    }
    if (best > 0) return cut;
    for (Index d = bHigh; d >= bLow; d -= 2) {
      const Index x = Backward(d), y = x - d;
      const Index worth = (box.x1 - x) + (box.y1 - y) - (d > backwardMid ? d - backwardMid : backwardMid - d);
      if (worth > kFarAhead * cost && worth > best && box.x0 < x && x <= box.x1 - kGoodSnake && box.y0 < y &&
          y <= box.y1 - kGoodSnake && SnakeAfter(x, y)) {
        best = worth;
        cut = {x, y, false, true};
      }
    }
    if (best > 0) return cut;
    return std::nullopt;
  }

  bool SnakeBefore(Index x, Index y) const {
    for (Index k = 1; k <= kGoodSnake; ++k)
      if (!Same(x - k, y - k)) return false;
    return true;
  }
  bool SnakeAfter(Index x, Index y) const {
    for (Index k = 0; k < kGoodSnake; ++k)
      if (!Same(x + k, y + k)) return false;
    return true;
  }

  // The path, forward or backward, that has come furthest (x + y).
  Cut Furthest(const Box& box, Index fLow, Index fHigh, Index bLow, Index bHigh) {
    Index forwardBest = -1, forwardX = -1;
    for (Index d = fHigh; d >= fLow; d -= 2) {
      Index x = std::min(Forward(d), box.x1), y = x - d;
      if (box.y1 < y) x = box.y1 + d, y = box.y1;
      if (forwardBest < x + y) forwardBest = x + y, forwardX = x;
    }
    Index backwardBest = kNotReached, backwardX = kNotReached;
    for (Index d = bHigh; d >= bLow; d -= 2) {
      Index x = std::max(box.x0, Backward(d)), y = x - d;
      if (y < box.y0) x = box.y0 + d, y = box.y0;
      if (x + y < backwardBest) backwardBest = x + y, backwardX = x;
    }
    if ((box.x1 + box.y1) - backwardBest < forwardBest - (box.x0 + box.y0))
      return {forwardX, forwardBest - forwardX, true, false};
    return {backwardX, backwardBest - backwardX, false, true};
  }

  const LineIds& a_;
  const LineIds& b_;
  Side& aSide_;
  Side& bSide_;
  Index offset_;
  std::vector<Index> forward_, backward_;
  Index mostCost_;
};

// A run of changed lines [start, end) of one side; empty between two
// unchanged lines. The n-th group of one side faces the n-th of the other.
struct Group {
  Index start = 0, end = 0;
};

class Groups {
 public:
  explicit Groups(Side& side) : ids_(side.ids), marks_(side.marks) {}

  Group First() const {
    Group g;
    while (marks_[g.end]) ++g.end;
    return g;
  }
  bool Next(Group& g) const {
    if (g.end == marks_.lines()) return false;
    g.start = g.end + 1;
    g.end = g.start;
    while (marks_[g.end]) ++g.end;
    return true;
  }
  bool Previous(Group& g) const {
    if (g.start == 0) return false;
    g.end = g.start - 1;
    g.start = g.end;
    while (marks_[g.start - 1]) --g.start;
    return true;
  }
  // Moves the group a line down when the line after it equals its first,
  // joining a group it then touches.
  bool SlideDown(Group& g) {
    if (g.end >= marks_.lines() || Id(g.start) != Id(g.end)) return false;
    marks_.Set(g.start++, false);
    marks_.Set(g.end++, true);
    while (marks_[g.end]) ++g.end;
    return true;
  }
  bool SlideUp(Group& g) {
    if (g.start <= 0 || Id(g.start - 1) != Id(g.end - 1)) return false;
    marks_.Set(--g.start, true);
    marks_.Set(--g.end, false);
    while (marks_[g.start - 1]) --g.start;
    return true;
  }

 private:
  std::uint32_t Id(Index line) const { return ids_[static_cast<std::size_t>(line)]; }
  const LineIds& ids_;
  Marks& marks_;
};

// Moves each group of `side` as low as it goes among copies of its lines,
// joining the groups it meets, then back up to the lowest place where it
// faces a change of `other`, if it passed one.
void Compact(Side& side, Side& other) {
  Groups mine(side), yours(other);
  Group g = mine.First(), facing = yours.First();
  for (;;) {
    if (g.end != g.start) {
      Index size = 0, highestEnd = 0, facingEnd = -1;
      do {
        size = g.end - g.start;
        facingEnd = -1;
        while (mine.SlideUp(g)) yours.Previous(facing);
        highestEnd = g.end;
        if (facing.end > facing.start) facingEnd = g.end;
        while (mine.SlideDown(g)) {
          yours.Next(facing);
          if (facing.end > facing.start) facingEnd = g.end;
        }
      } while (size != g.end - g.start);
      if (g.end != highestEnd && facingEnd != -1) {
        while (facing.end == facing.start && mine.SlideUp(g)) yours.Previous(facing);
      }
    }
    if (!mine.Next(g)) break;
    yours.Next(facing);
  }
}

}  // namespace

std::vector<LineChange> DiffLines(const LineIds& base, const LineIds& side, std::size_t idCount) {
  Side a(base), b(side);
  const Index n = static_cast<Index>(base.size()), m = static_cast<Index>(side.size());
  Index head = 0;
  while (head < n && head < m && base[static_cast<std::size_t>(head)] == side[static_cast<std::size_t>(head)]) ++head;
  Index tail = 0;
  while (tail < n - head && tail < m - head &&
         base[static_cast<std::size_t>(n - 1 - tail)] == side[static_cast<std::size_t>(m - 1 - tail)])
    ++tail;
  if (head + tail < n || head + tail < m) {
    std::vector<std::size_t> inBase(idCount, 0), inSide(idCount, 0);
    for (const std::uint32_t id : base) ++inBase[id];
    for (const std::uint32_t id : side) ++inSide[id];
    SettleUnmatched(a, inSide, head, n - tail - 1);
    SettleUnmatched(b, inBase, head, m - tail - 1);
    Search(a, b).Run();
    Compact(a, b);
    Compact(b, a);
  }
  std::vector<LineChange> changes;
  Index i = 0, j = 0;
  while (i < n || j < m) {
    if (i == n || j == m) {  // both sides keep as many lines unchanged, so never
      changes.push_back({static_cast<std::size_t>(i), base.size(), static_cast<std::size_t>(j), side.size()});
      break;
    }
    if (a.marks[i] || b.marks[j]) {
      LineChange change{static_cast<std::size_t>(i), 0, static_cast<std::size_t>(j), 0};
      while (a.marks[i]) ++i;
      while (b.marks[j]) ++j;
      change.base1 = static_cast<std::size_t>(i);
      change.side1 = static_cast<std::size_t>(j);
      changes.push_back(change);
    } else {
      ++i;
      ++j;
    }
  }
  return changes;
}

}  // namespace cfgcodec::ini
