// cfgcodec that stops at the last instant of its first replacement, once the
// target was found as it expected and just before the new file takes its
// name, until the test lets it go: the program the tests of two writers of one
// file run on Windows, to hold open the window in which another writer could
// slip in. The folder CFGCODEC_TEST_REPLACE_GATE names is the gate: the
// program creates `arrived` there when it stops, and goes on once `release`
// appears (or after two minutes, so that a test that died frees it).
// Otherwise main.cpp as it is.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "DescriptorStream.h"
#include "Process.h"
#include "cfgcodec/cli/RunCli.h"
#include "ReplacePause.h"

namespace {

void WaitAtTheGate() {
  static bool passed = false;
  const char* gate = std::getenv("CFGCODEC_TEST_REPLACE_GATE");
  if (passed || gate == nullptr || *gate == '\0') return;
  passed = true;
  const std::filesystem::path folder = std::filesystem::u8path(gate);
  std::ofstream(folder / "arrived").put('\n');
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::error_code error;
  while (!std::filesystem::exists(folder / "release", error) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  cfgcodec::PrepareProcess();
  cfgcodec::SetReplacePauseForTests(WaitAtTheGate);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cfgcodec::DescriptorStream out(cfgcodec::kStandardOutputDescriptor);
  return cfgcodec::RunCli(args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(),
                                 out, std::cerr, cfgcodec::Stream::StandardError()});
}
