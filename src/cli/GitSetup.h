// git-setup: a repository made ready for encoded files in one command, the
// steps of docs/git.md done once: the attributes lines, the textconv and the
// merge driver. Run again, it changes nothing; with `check`, it only tells
// what is missing.
#pragma once

#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct GitSetupRequest {
  std::vector<std::string> patterns;  // of the .gitattributes lines; none: *.cfg
  bool global = false;  // the settings go to the user's git configuration, not the repository's
  bool check = false;   // change nothing; one line per missing piece, status 1 when any is
  Durability durability = Durability::Durable;
};

// The .gitattributes in the working folder gets one line per pattern,
// "PATTERN diff=cfgcodec merge=cfgcodec", unless it has it; git config gets
// the textconv, diff.cfgcodec.binary and the merge driver. Each change made
// (or, with `check`, missing) is one line on standard output. A pattern that
// is empty, starts with '#', '!' or '"', or holds a blank or a control
// character, could not be one attributes line: a usage error, before
// anything is done.
int RunGitSetup(const GitSetupRequest& request, const CliStreams& streams);

}  // namespace cfgcodec
