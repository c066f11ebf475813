// cfgcodec: encode, decode and check configuration files from the command
// line. Everything but handing over the process's streams lives in RunCli.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/DescriptorStream.h"
#include "cli/RunCli.h"

int main(int argc, char** argv) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like any other, instead of SIGXFSZ ending the program unheard.
  ::signal(SIGXFSZ, SIG_IGN);

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cfgcodec::DescriptorStream out(STDOUT_FILENO);
  return cfgcodec::RunCli(args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(),
                                 out, std::cerr, cfgcodec::Stream::StandardError()});
}
