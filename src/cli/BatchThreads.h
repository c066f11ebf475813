// How a batch starts its threads (workers, flushing threads, the progress
// line's), and a switch that makes every start fail, for the tests of a
// system that refuses them. Only a test build of the program sets it, in its
// own main(); nothing a user passes, the environment included, reaches it.
#pragma once

#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

#include "WorkerPool.h"

namespace cfgcodec {

void RefuseBatchThreadsForTests();

bool BatchThreadsRefused();

// Starts `thread` running `body` as TryStartThread does (WorkerPool.h); false
// when the system, or the switch above, refuses.
template <class Body>
bool StartBatchThread(std::jthread& thread, Body&& body) {
  return !BatchThreadsRefused() && TryStartThread(thread, std::forward<Body>(body));
}

// The batch's pools start their threads so.
inline bool StartBatchWorker(unsigned, std::jthread& thread, std::function<void(std::stop_token)> serve) {
  return StartBatchThread(thread, std::move(serve));
}

}  // namespace cfgcodec
