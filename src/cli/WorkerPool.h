// The batch's workers: a fixed set of threads that runs one indexed task at a
// time, every index once, and returns when all are done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cfgcodec {

// A fixed set of workers that run one indexed task at a time to its end: the
// same threads (and so the same chunk buffers) serve every group.
class Workers {
 public:
  explicit Workers(unsigned count);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  // Calls `task(i)` for every i below `count` on the workers; returns when all returned.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void Serve();

  // The longest run of indexes a worker takes at once.
  static constexpr std::size_t kMostInARun = 64;

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, next_ = 0, busy_ = 0;
  std::uint64_t round_ = 0;
  const std::size_t threadCount_;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

}  // namespace cfgcodec
