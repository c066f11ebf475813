// The check subcommand over its FILEs, and with -r over the files of the
// folders among them (walked by the batch rules: nothing below a named folder
// is followed; --exclude and --files-from as the batch takes them), one
// verdict line each, plain, JSON or for a CI system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"

namespace cfgcodec {

// Plain lines for people; JSON lines for scripts; GitHub Actions' workflow
// commands (the failing files only); a JUnit XML report, written at the end.
enum class CheckFormat { Plain, Json, Github, Junit };

struct CheckRequest {
  std::vector<std::string> files;  // descriptor names settled; "-" is standard input
  bool recursive = false;
  bool followLinks = false;
  CheckFormat format = CheckFormat::Plain;
  bool quiet = false;     // lines for the files that are not sound only
  bool summary = false;   // the counts at the end: a last JSON record, or a line on standard error
  bool filesFrom = false; // --files-from was given: `listed` holds its names, maybe none
  std::vector<std::string> listed;    // as found in a walk of the working folder
  std::vector<std::string> excludes;  // --exclude's patterns (ExcludeGlob.h)
  std::uint32_t key = 0;  // to decode each text and look for conflict markers
};

// 0 when every file is sound, 1 otherwise (a file unsound, unreadable or
// holding conflict markers, a folder that could not be read).
int RunCheck(const CheckRequest& request, const CliStreams& streams);

}  // namespace cfgcodec
