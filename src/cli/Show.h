// The show subcommand: each file's text on standard output, decoded when it
// is encoded and as it is when plain, so it can serve as git's textconv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"

namespace cfgcodec {

// How a damaged encoded file shows: as a failure, or (for git's textconv,
// which stops a whole `git log -p` at a failing textconv) as one line in
// place of its text, and no failure.
enum class DamagedFile { Fails, ShownAsALine };

// Paths are settled already ("-" is `streams.dataIn`). Returns the exit
// status: 1 when any file could not be shown; the others still are.
int RunShow(const std::vector<std::string>& files, std::uint32_t key, DamagedFile damaged,
            const CliStreams& streams);

}  // namespace cfgcodec
