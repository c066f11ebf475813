// The batch's workers: a fixed set of threads that runs one indexed task at a
// time, every index once, and returns when all are done. A system that will
// not start a thread (out of threads, or of address space for its stack)
// makes the set smaller, down to none: then the calling thread does the work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cfgcodec {

// Starts `thread` running `body` and returns true, or leaves `thread` empty
// and returns false when the system will not start one: std::jthread throws
// std::system_error when no thread is left and std::bad_alloc when there is
// no memory for its state.
template <class Body>
bool TryStartThread(std::jthread& thread, Body&& body) {
  try {
    thread = std::jthread(std::forward<Body>(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Starts worker number `index` running `serve`, as TryStartThread does; the
// tests give the pool one that refuses as a system out of threads does.
using ThreadStarter =
    std::function<bool(unsigned index, std::jthread& thread, std::function<void(std::stop_token)> serve)>;

// A fixed set of workers that run one indexed task at a time to its end: the
// same threads (and so the same chunk buffers) serve every group.
class Workers {
 public:
  // Starts up to `count` threads. At the first the system refuses it stops,
  // and lets half of those it started go again (see LetHalfGo).
  explicit Workers(unsigned count, const ThreadStarter& start = StartThread);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  // Calls `task(i)` for every i below `count` on the workers, or on the
  // calling thread when none started; returns when all returned. An
  // exception a task throws (no memory left) stops the handing out of
  // indexes and is thrown again here once the others' runs are over.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task);

  // The threads that started; 0 when the calling thread does the work.
  std::size_t started() const { return threads_.size(); }

 private:
  static bool StartThread(unsigned index, std::jthread& thread, std::function<void(std::stop_token)> serve);
  // Worker number `worker`'s loop. It waits on a plain condition variable,
  // not on its thread's stop token: under Wine, a worker let go just after it
  // started sometimes never woke from a wait on the token (about once in 30
  // runs of the pool's tests), and none did in 40 runs with this wait.
  void Serve(std::size_t worker);
  void LetHalfGo();

  // The longest run of indexes a worker takes at once.
  static constexpr std::size_t kMostInARun = 64;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, next_ = 0, busy_ = 0;
  std::uint64_t round_ = 0;
  std::size_t threadCount_ = 1;  // set before the first round, read in rounds only
  std::exception_ptr thrown_;
  bool stopping_ = false;
  std::size_t kept_ = SIZE_MAX;  // workers from this number on end (LetHalfGo)
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

}  // namespace cfgcodec
