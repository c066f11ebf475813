// The batch's fixed set of workers (see WorkerPool.h): each round hands out
// runs of the indexes of one task under the lock, and the task runs outside it.
#include "WorkerPool.h"

#include <algorithm>

namespace cfgcodec {

Workers::Workers(unsigned count) : threadCount_(std::max(1u, count)) {
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void Workers::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  busy_ = threads_.size();
  ++round_;
  wake_.notify_all();
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
}

void Workers::Serve() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    while (next_ < count_) {
      // A run of neighbouring indexes at a time: a batch's files come folder
      // by folder, so workers spread over folders instead of all waiting on
      // one folder's lock, and the pool's lock is taken less often. The runs
      // shrink as the end nears, so that no worker is left with a long tail.
      const std::size_t left = count_ - next_;
      const std::size_t run = std::clamp<std::size_t>(left / (4 * threadCount_), 1, kMostInARun);
      const std::size_t first = next_;
      next_ += run;
      lock.unlock();
      for (std::size_t index = first; index < first + run; ++index) (*task_)(index);
      lock.lock();
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace cfgcodec
