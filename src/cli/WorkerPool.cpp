// The batch's fixed set of workers (see WorkerPool.h): each round hands out
// runs of the indexes of one task under the lock, and the task runs outside it.
#include "WorkerPool.h"

#include <algorithm>

#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

bool Workers::StartThread(unsigned, std::jthread& thread, std::function<void(std::stop_token)> serve) {
  return TryStartThread(thread, std::move(serve));
}

Workers::Workers(unsigned count, const ThreadStarter& start) {
  try {
    threads_.reserve(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    std::jthread thread;
    if (!start(i, thread, [this, i](std::stop_token) { Serve(i); })) {
      LetHalfGo();
      break;
    }
    threads_.push_back(std::move(thread));
  }
  threadCount_ = std::max<std::size_t>(1, threads_.size());
}

// A system that refused a thread is at its limit, of threads or of address
// space, and refuses the next one too; but the threads it did start still
// need memory for their work (their chunk buffers, their allocator's arena).
// Half of them go again to leave that room: under `ulimit -v 100000`, 51
// files with -j 16 failed for memory when only the refused thread was
// missing, or one more, and succeeded with half. The C library keeps some
// stacks of ended threads for new ones, so letting one go frees less.
void Workers::LetHalfGo() {
  const std::size_t keep = threads_.size() / 2;
  {
    std::lock_guard lock(mutex_);
    kept_ = keep;
  }
  wake_.notify_all();
  while (threads_.size() > keep) threads_.pop_back();  // joins it, now on its way out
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
  if (threads_.empty()) {
    const ThreadWorkBuffers buffers;
    for (std::size_t index = 0; index < count; ++index) task(index);
    return;
  }
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  busy_ = threads_.size();
  ++round_;
  wake_.notify_all();
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void Workers::Serve(std::size_t worker) {
  const ThreadWorkBuffers buffers;  // this worker's chunk buffers, for every file it does
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || worker >= kept_ || round_ != seen; });
    if (stopping_ || worker >= kept_) return;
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
      std::exception_ptr thrown;
      try {
        for (std::size_t index = first; index < first + run; ++index) (*task_)(index);
      } catch (...) {
        // Thrown out of this thread it would end the program; the caller
        // gets it instead, once the round is over.
        thrown = std::current_exception();
      }
      lock.lock();
      if (thrown) {
        if (!thrown_) thrown_ = thrown;
        next_ = count_;
      }
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

}  // namespace cfgcodec
