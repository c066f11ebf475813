// The pause before a replacement (see ReplacePause.h): none in the program.
#include "ReplacePause.h"

#include <atomic>

namespace cfgcodec {

namespace {
std::atomic<ReplacePause> pause{nullptr};
}  // namespace

void SetReplacePauseForTests(ReplacePause p) { pause.store(p); }

void PauseBeforeReplacing() {
  if (const ReplacePause p = pause.load(std::memory_order_relaxed)) p();
}

}  // namespace cfgcodec
