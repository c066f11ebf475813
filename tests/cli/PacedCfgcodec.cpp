// cfgcodec with a pause after each file of a batch: the program the tests of
// the progress line run, so that a small batch outlasts the second before the
// line first shows, on any machine. Built a second time with
// CFGCODEC_REFUSE_THREADS, its batches cannot start a thread, as on a system
// that refuses them all. Otherwise main.cpp as it is.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "BatchPace.h"
#include "BatchThreads.h"
#include "DescriptorStream.h"
#include "Process.h"
#include "cfgcodec/cli/RunCli.h"

int main(int argc, char** argv) {
  cfgcodec::PrepareProcess();
  cfgcodec::SetBatchPaceForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(CFGCODEC_PACE_MS)); });
#if CFGCODEC_REFUSE_THREADS
  cfgcodec::RefuseBatchThreadsForTests();
#endif
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cfgcodec::DescriptorStream out(cfgcodec::kStandardOutputDescriptor);
  return cfgcodec::RunCli(args, {cfgcodec::Stream::StandardInput(), cfgcodec::Stream::StandardOutput(),
                                 out, std::cerr, cfgcodec::Stream::StandardError()});
}
