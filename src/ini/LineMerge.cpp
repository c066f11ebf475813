// The line merge: lines interned to numbers, each side diffed against the base
// (LineDiff.h), and the two lists of changes walked together in base order.
#include "cfgcodec/ini/LineMerge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "LineDiff.h"

namespace cfgcodec {

namespace {

using ini::LineChange;
using ini::LineIds;

// Each piece keeps its line feed, so the pieces joined give the text back byte for byte. "a\nb"
// gives "a\n" and "b", and this "b" is a different line from "b\n". An empty text has no lines.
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

// The lines are views into the text, which must outlive this object and the shared map keyed by
// them.
class Lines {
 public:
  Lines(std::string_view text, std::unordered_map<std::string_view, std::uint32_t>& ids) : lines_(SplitLines(text)) {
    ids_.reserve(lines_.size());
    // A line already in the map keeps its first number and a new one takes the map's size, so
    // numbers run from 0 without gaps and compare across all texts that share the map.
    for (const std::string_view line : lines_)
      ids_.push_back(ids.emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
  }
  const LineIds& ids() const { return ids_; }
  std::size_t size() const { return lines_.size(); }
  // Lines [from, to) as one piece of the text.
  std::string_view Span(std::size_t from, std::size_t to) const {
    if (from >= to) return {};
    // Neighbouring lines lie end to end in one buffer, so the piece runs from the first line's
    // start to the last one's end without copying.
    return {lines_[from].data(), static_cast<std::size_t>(lines_[to - 1].data() + lines_[to - 1].size() - lines_[from].data())};
  }

 private:
  std::vector<std::string_view> lines_;
  LineIds ids_;
};

void AppendMarker(std::string& out, char c, const std::string& label, const MergeMarkers& markers) {
  out.append(markers.size, c);
  if (!label.empty()) out.append(" ").append(label);
  out.append(markers.lineEnd);
}

// Ends an unfinished last line, so that the marker after it starts on a line of its own.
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
  // All three texts must be numbered before either diff, since `ids.size()` is the bound on the
  // numbers passed to both.
  const Lines b(base, ids), o(ours, ids), t(theirs, ids);
  const std::vector<LineChange> mine = ini::DiffLines(b.ids(), o.ids(), ids.size());
  const std::vector<LineChange> yours = ini::DiffLines(b.ids(), t.ids(), ids.size());

  std::size_t conflicts = 0;
  std::size_t at = 0;                  // base lines before it are in `out`
  std::ptrdiff_t oursShift = 0, theirsShift = 0;  // side line = base line + shift, outside changes
  const auto sideAt = [](std::size_t baseLine, std::ptrdiff_t shift) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(baseLine) + shift);
  };
  // Replacing two base lines with five gives +3; deleting two gives -2, hence the signed type.
  const auto shiftAfter = [](const LineChange& c) {
    return static_cast<std::ptrdiff_t>(c.side1 - c.side0) - static_cast<std::ptrdiff_t>(c.base1 - c.base0);
  };
  std::size_t i = 0, j = 0;
  while (i < mine.size() || j < yours.size()) {
    // Strictly less, so at least one unchanged base line lies between the changes: [2, 4) and [5,
    // 6) are taken singly, while [2, 4) and [4, 6) touch and go on to the joint stretch below.
    const bool oursFirst = j == yours.size() || (i < mine.size() && mine[i].base1 < yours[j].base0);
    const bool theirsFirst = i == mine.size() || (j < yours.size() && yours[j].base1 < mine[i].base0);
    if (oursFirst || theirsFirst) {
      const LineChange& c = oursFirst ? mine[i++] : yours[j++];
      out.append(b.Span(at, c.base0));
      out.append((oursFirst ? o : t).Span(c.side0, c.side1));
      at = c.base1;
      (oursFirst ? oursShift : theirsShift) += shiftAfter(c);
      continue;
    }
    // Overlapping or touching changes: one stretch of the base, grown while a
    // further change of either side overlaps or touches it.
    std::size_t base0 = std::min(mine[i].base0, yours[j].base0);
    // Starting empty lets the first pass take in the change that begins at `base0`. With [2, 4)
    // and [4, 6) the end moves from 2 to 4, then to 6.
    std::size_t base1 = base0;
    // Taken before the loop below adds the stretch's own changes to the shifts.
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
    // Lengths are compared first because `std::equal` reads as many of their lines as ours has.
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
    // The alike lines trimmed from the end; the shift gives back the untrimmed end, so this is
    // empty if none were.
    out.append(o.Span(ours1, sideAt(base1, oursShift)));
  }
  out.append(b.Span(at, b.size()));
  return conflicts;
}

}  // namespace cfgcodec
