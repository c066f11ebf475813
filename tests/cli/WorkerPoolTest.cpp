// The batch's workers in-process when the system refuses some or all of their
// threads (a starter that refuses as a system out of threads does): every
// index of a task still runs exactly once, over the rounds of a reused pool,
// on the calling thread when no worker is left; and a task's exception
// reaches the caller instead of ending the program. CliUnitTest.cpp has the
// pool whose threads all start.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "WorkerPool.h"

using namespace cfgcodec;

namespace {

constexpr std::size_t kCounts[] = {1, 7, 255, 5000};

// Runs rounds of every size in kCounts; returns the threads the indexes ran
// on, and counts the indexes that did not run exactly once in `wrong`.
std::set<std::thread::id> RunRounds(Workers& pool, std::size_t& wrong) {
  std::set<std::thread::id> ranOn;
  std::mutex mutex;
  wrong = 0;
  for (const std::size_t count : kCounts) {
    std::vector<std::atomic<int>> calls(count);
    pool.Run(count, [&](std::size_t i) {
      calls[i].fetch_add(1);
      std::lock_guard lock(mutex);
      ranOn.insert(std::this_thread::get_id());
    });
    for (const std::atomic<int>& c : calls) wrong += c.load() != 1;
  }
  return ranOn;
}

// A starter that starts the first `allowed` threads and refuses the rest.
ThreadStarter RefusingFrom(std::optional<unsigned> allowed) {
  return [allowed](unsigned index, std::jthread& thread, std::function<void(std::stop_token)> serve) {
    if (allowed && index >= *allowed) return false;
    return TryStartThread(thread, std::move(serve));
  };
}

struct RefusalCase {
  unsigned asked;
  std::optional<unsigned> allowed;  // threads the system starts; none: all
  std::size_t started;
};

// At the first refusal the pool stops starting and keeps half of what it
// started, room for their work; with none the calling thread does it all.
TEST(Workers, RefusedThreadsLeaveTheWorkToTheOthersOrTheCaller) {
  const RefusalCase cases[] = {
      {0, std::nullopt, 0},  // asked for none
      {4, 0, 0},             // the system refuses the first
      {4, 1, 0},             // the one started goes again
      {8, 2, 1},  {8, 5, 2}, {8, 7, 3}, {64, 16, 8},
      {4, 4, 4},  // no refusal: all of them
  };
  for (const RefusalCase& c : cases) {
    const std::string what = std::to_string(c.asked) + " asked, " +
                             (c.allowed ? std::to_string(*c.allowed) : std::string("all")) + " allowed";
    Workers pool(c.asked, RefusingFrom(c.allowed));
    EXPECT_EQ(pool.started(), c.started) << what;
    std::size_t wrong = 0;
    const std::set<std::thread::id> ranOn = RunRounds(pool, wrong);
    EXPECT_EQ(wrong, 0u) << what;
    if (c.started == 0) {
      EXPECT_EQ(ranOn, std::set<std::thread::id>{std::this_thread::get_id()}) << what;
    } else {
      EXPECT_FALSE(ranOn.contains(std::this_thread::get_id())) << what;
    }
  }
}

// A task out of memory on a worker or on the calling thread: Run throws it,
// no index is started twice, and the pool serves the next round whole.
TEST(Workers, TaskExceptionReachesTheCallerAndThePoolGoesOn) {
  for (const unsigned threads : {0u, 1u, 4u}) {
    Workers pool(threads);
    constexpr std::size_t kCount = 1000;
    std::vector<std::atomic<int>> calls(kCount);
    EXPECT_THROW(pool.Run(kCount,
                          [&](std::size_t i) {
                            calls[i].fetch_add(1);
                            if (i == 10) throw std::bad_alloc();
                          }),
                 std::bad_alloc)
        << threads << " threads";
    std::size_t twice = 0;
    for (const std::atomic<int>& c : calls) twice += c.load() > 1;
    EXPECT_EQ(twice, 0u) << threads << " threads";
    EXPECT_EQ(calls[10].load(), 1) << threads << " threads";

    std::size_t wrong = 0;
    RunRounds(pool, wrong);
    EXPECT_EQ(wrong, 0u) << threads << " threads, after the exception";
  }
}

}  // namespace
