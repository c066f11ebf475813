// Whether git's merge.conflictStyle asks conflicts to show the base (diff3,
// zdiff3). git does not pass it to a merge driver, so the driver reads it
// where git keeps it: the system, global and repository configuration files
// (the driver runs at the top of the working tree) and `git -c` settings,
// the later winning. The files are read as text only; nothing in them runs.
#pragma once

namespace cfgcodec {

bool GitConflictsKeepBase();

}  // namespace cfgcodec
