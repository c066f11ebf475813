// cfgcodec: encode, decode and check configuration files from the command
// line. Everything but handing over the process's streams lives in RunCli.
#include <iostream>
#include <string>
#include <vector>

#include "DescriptorStream.h"
#include "Process.h"
#include "cfgcodec/cli/RunCli.h"

int main(int argc, char** argv) {
  cfgcodec::PrepareProcess();

  // On Windows the arguments arrive in the ANSI code page, which the program's
  // manifest makes UTF-8: paths outside any legacy code page survive as they
  // are and reach the file layer in the encoding it expects.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cfgcodec::DescriptorStream out(cfgcodec::kStandardOutputDescriptor);
  return cfgcodec::RunCli(args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(),
                                 out, std::cerr, cfgcodec::Stream::StandardError()});
}
