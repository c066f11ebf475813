// --files-from: the names of a batch's files read from a file or from
// standard input, one a line or, with -0, each ended by a NUL byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

// The names in `text`: separated by NUL bytes when `nulSeparated`, else by
// line ends (a CR before one is dropped, so lists written on Windows read the
// same). Empty names are skipped; the last may lack its separator.
std::vector<std::string> SplitFileList(const std::string& text, bool nulSeparated);

// Reads the list at `source` ("-": `standardInput`) into `names`. On failure
// returns the reason, for a line "cfgcodec: SOURCE: REASON".
std::optional<std::string> ReadFileList(const std::string& source, bool nulSeparated, Stream standardInput,
                                        std::vector<std::string>& names);

}  // namespace cfgcodec
