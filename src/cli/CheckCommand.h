// The check subcommand over its FILEs, and with -r over the files of the
// folders among them (walked by the batch rules: nothing below a named folder
// is followed), one verdict line each, plain or JSON.
#pragma once

#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"

namespace cfgcodec {

struct CheckRequest {
  std::vector<std::string> files;  // descriptor names settled; "-" is standard input
  bool recursive = false;
  bool followLinks = false;
  bool json = false;
};

// 0 when every file is sound, 1 otherwise (a file unsound or unreadable, a
// folder that could not be read).
int RunCheck(const CheckRequest& request, const CliStreams& streams);

}  // namespace cfgcodec
