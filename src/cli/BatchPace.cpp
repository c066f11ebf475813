// The batch's pause after each file (see BatchPace.h): none in the program.
#include "BatchPace.h"

#include <atomic>

namespace cfgcodec {

namespace {
std::atomic<BatchPace> pace{nullptr};
}  // namespace

void SetBatchPaceForTests(BatchPace p) { pace.store(p); }

void PaceBatch() {
  if (const BatchPace p = pace.load(std::memory_order_relaxed)) p();
}

}  // namespace cfgcodec
