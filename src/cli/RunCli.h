// The whole command line as a function: arguments and streams in, exit status
// out. main() is a thin caller; tests and fuzzers can drive it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct CliStreams {
  int dataIn;          // read for INPUT "-"
  int dataOut;         // written for OUTPUT "-"
  std::ostream& out;   // check lines, help, version
  std::ostream& err;   // one line per failure
};

// `args` excludes the program name. Returns 0, 1 or 2 (see ExitStatus.h).
int RunCli(const std::vector<std::string>& args, const CliStreams& streams);
