// The line diff under the line merge. Where several shortest edit scripts
// exist, a three-way merge is clean or conflicts depending on which one the
// diff picks, so this one picks as git's default diff does:
// - lines of one side that the other lacks altogether are changed before any
//   search, and so are lines found many times over the other side when they
//   stand among such lines;
// - the rest is split at the middle of a shortest script (searched from both
//   ends at once, forward first, higher diagonals first), each half alike;
// - a group of changed lines that could stand higher or lower among copies of
//   itself is moved as low as it goes, or to face a change on the other side
//   when it can.
// Past a few hundred differences the search takes the furthest path it has
// reached instead of the shortest, as git's does, to bound the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cfgcodec::ini {

// Each line as a number: equal lines, equal numbers.
using LineIds = std::vector<std::uint32_t>;

// A side's lines [side0, side1) replacing base lines [base0, base1).
struct LineChange {
  std::size_t base0, base1, side0, side1;
};

// The changes that turn `base` into `side`, in order, with at least one
// unchanged line between two of them. Every number in both is below `idCount`.
std::vector<LineChange> DiffLines(const LineIds& base, const LineIds& side, std::size_t idCount);

}  // namespace cfgcodec::ini
