// The show subcommand: each file's text on standard output, decoded when it
// is encoded and as it is when plain, so it can serve as git's textconv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"

namespace cfgcodec {

// Paths are settled already ("-" is `streams.dataIn`). Returns the exit
// status: 1 when any file could not be shown; the others still are.
int RunShow(const std::vector<std::string>& files, std::uint32_t key, const CliStreams& streams);

}  // namespace cfgcodec
