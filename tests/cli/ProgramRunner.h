// Runs the real cfgcodec program as a child process: arguments, environment,
// working folder and standard input in; exit status and both outputs back.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

struct RunOptions {
  std::optional<Bytes> input;               // fed through a pipe; /dev/null otherwise
  std::map<std::string, std::string> env;   // set on top of ours, CFGCODEC_KEY always unset first
  std::string workingFolder;                // empty: the test's own
  std::string stdoutFile;                   // write standard output here instead of capturing it
  bool stdoutTerminal = false;              // standard output is a pseudo-terminal
};

struct RunResult {
  int status = -1;  // the exit status, or -1 when the child did not exit normally
  Bytes out;
  std::string err;
};

RunResult RunCfgcodec(const std::vector<std::string>& args, const RunOptions& options = {});

// Lines of `text` without their line ends.
std::vector<std::string> Lines(const std::string& text);
