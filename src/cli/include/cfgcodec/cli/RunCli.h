// The whole command line as a function: arguments and streams in, exit status
// out. main() is a thin caller; tests and fuzzers can drive it in-process.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct CliStreams {
  Stream dataIn;                   // read for INPUT "-" (or /dev/stdin)
  Stream dataOut;                  // written for OUTPUT "-" (or /dev/stdout)
  std::ostream& out;               // check lines, help, version
  std::ostream& err;               // one line per failure
  std::optional<Stream> dataErr;   // written for OUTPUT /dev/stderr; none: such output fails
};

// `args` excludes the program name. Returns 0, 1 or 2 (see ExitStatus.h).
// `out` is flushed before returning: text that could not be written is a
// failure (status 1) reported on `err`.
int RunCli(const std::vector<std::string>& args, const CliStreams& streams);

}  // namespace cfgcodec
