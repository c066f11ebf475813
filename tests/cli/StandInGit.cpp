// A stand-in for git, for merge-driver's question about the conflict style.
// It appends its arguments, as one line, to the file CFGCODEC_STAND_IN_GIT_RECORD
// names (when set); then, as `git config --get` does, it prints
// CFGCODEC_STAND_IN_GIT_ANSWER and a line end with status 0 when that is set,
// and exits 1, for a setting set nowhere, when it is not.
#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (const char* record = std::getenv("CFGCODEC_STAND_IN_GIT_RECORD")) {
    std::ofstream out(record, std::ios::app | std::ios::binary);
    for (int i = 1; i < argc; ++i) out << (i > 1 ? " " : "") << argv[i];
    out << '\n';
  }
  const char* answer = std::getenv("CFGCODEC_STAND_IN_GIT_ANSWER");
  if (answer == nullptr) return 1;
  std::cout << answer << '\n';
  return 0;
}
