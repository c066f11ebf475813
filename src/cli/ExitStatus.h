// The command line's exit statuses, shared by every subcommand.
#pragma once

namespace cfgcodec {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // an operation failed or a checked file is unsound
inline constexpr int kExitUsage = 2;    // bad arguments, a bad key, binary output to a terminal

}  // namespace cfgcodec
