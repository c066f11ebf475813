// SIGINT, SIGTERM and SIGHUP remove the named temporary files in use before
// they end the process, once a program asks for it. In a source of its own:
// a library built over the platform layer never asks, and so carries no
// signal handling at all.
#include <signal.h>

#include <mutex>

#include "ArmedTemporaryFiles.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec::platform {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryFilesAndDie(int signal) {
  RemoveArmedTemporaryFiles();
  // SA_RESETHAND restored the default action; the signal, raised again, ends
  // the process the way it would have without us.
  ::raise(signal);
}

}  // namespace

void CleanUpTemporaryFilesOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kCleanupSignals) {
      struct sigaction current {};
      // A signal the program ignores or handles itself stays that way.
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction cleanup {};
      cleanup.sa_handler = RemoveTemporaryFilesAndDie;
      cleanup.sa_flags = static_cast<int>(SA_RESETHAND);
      sigemptyset(&cleanup.sa_mask);
      ::sigaction(signal, &cleanup, nullptr);
    }
  });
}

}  // namespace cfgcodec::platform
