// The switch of BatchThreads.h: off in the program.
#include "BatchThreads.h"

#include <atomic>

namespace cfgcodec {

namespace {
std::atomic<bool> refused{false};
}  // namespace

void RefuseBatchThreadsForTests() { refused.store(true); }

bool BatchThreadsRefused() { return refused.load(std::memory_order_relaxed); }

}  // namespace cfgcodec
