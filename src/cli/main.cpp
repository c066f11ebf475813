// cfgcodec: encode, decode and check configuration files from the command
// line. Everything but handing over the process's streams lives in RunCli.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "RunCli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunCli(args, {STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr});
}
