// get, set, unset and diff refuse a text that still holds a merge's conflict
// markers: a value read from it is one side's, chosen without a word, and a
// change written into it buries the conflict further. show and edit, which
// show the markers to someone who resolves them, read such a text as it is.
#pragma once

#include <string>

#include "Messages.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/ini/IniConflict.h"

namespace cfgcodec {

// A sink that hands the text to `next` and looks for markers on the way.
ChunkSink WatchingConflicts(ConflictMarkerWatch& watch, ChunkSink next);

// "FILE: holds unresolved merge conflict markers; resolve them with cfgcodec edit"
CliFailure ConflictFailure(const std::string& path);

}  // namespace cfgcodec
