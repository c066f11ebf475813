// The batch's fixed set of workers (see WorkerPool.h): each round hands out
// the indexes of one task under the lock, and the task runs outside it.
#include "WorkerPool.h"

namespace cfgcodec {

Workers::Workers(unsigned count) {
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
      const std::size_t index = next_++;
      lock.unlock();
      (*task_)(index);
      lock.lock();
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace cfgcodec
