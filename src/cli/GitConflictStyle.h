// Whether git's merge.conflictStyle asks conflicts to show the base (diff3,
// zdiff3). git does not pass it to a merge driver, so the driver asks git
// (`git config --get merge.conflictStyle`, run where the driver runs: the top
// of the working tree), which reads its configuration as it does for the
// merge, includes and `git -c` settings too. Only where git cannot be run
// does the driver read the system, global and repository configuration files
// itself, and `git -c` settings, the later winning, without following
// includes. Nothing in the files runs.
#pragma once

#include <optional>
#include <string>

namespace cfgcodec {

bool GitConflictsKeepBase();

// How `git config --get merge.conflictStyle` ended: its exit status and what
// it printed (at most a few kilobytes). Nothing when git could not be run.
// One source per system (GitConflictStylePosix.cpp, GitConflictStyleWin.cpp).
struct GitConfigReply {
  int status;
  std::string output;
};
std::optional<GitConfigReply> AskGitForConflictStyle();

}  // namespace cfgcodec
