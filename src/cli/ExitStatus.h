// The command line's exit statuses, shared by every subcommand.
#pragma once

namespace cfgcodec {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // an operation failed or a checked file is unsound
inline constexpr int kExitUsage = 2;    // bad arguments, a bad key, binary output to a terminal
// diff and merge-driver, as diff and cmp do: 1 is an answer (the files differ,
// the merge has conflicts), so anything that stopped the work is 2.
inline constexpr int kExitTrouble = 2;
// get, set and unset of a text holding conflict markers: neither an answer
// nor a file that cannot be read, but one that someone must resolve first.
inline constexpr int kExitConflict = 3;

}  // namespace cfgcodec
