// Eight threads use the library at once, each with buffers and files of its
// own: no call shares state with another.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "LibCases.h"

using namespace lib_test;

namespace {

// Round-trips random bytes through the buffer calls and the file calls on several threads and
// collects what went wrong. Each thread has its own key, its own three file names in the shared
// folder and its own element of failures, so the test needs no lock. RoundTrips returns its
// failure as text, and the main thread checks the texts after the join.
constexpr int kThreads = 8;
constexpr int kRounds = 20;

// One thread's work; empty when every round came back as it went in.
std::string RoundTrips(const TempDir& dir, int thread) {
  const std::uint32_t key = kKey + static_cast<std::uint32_t>(thread);
  const std::string plainPath = dir.file("plain" + std::to_string(thread));
  const std::string encodedPath = dir.file("enc" + std::to_string(thread));
  const std::string backPath = dir.file("back" + std::to_string(thread));
  for (int round = 0; round < kRounds; ++round) {
    // Sizes differ by round and by thread: thread 3 goes from 3 bytes to 19003, and thread 0
    // begins with an empty buffer.
    const Bytes plain = RandomBytes(static_cast<std::size_t>(1000 * round + thread), static_cast<std::uint32_t>(round));
    void* encoded = nullptr;
    size_t encodedSize = 0;
    if (cfgcodec_encode_alloc(plain.data(), plain.size(), key, 0, &encoded, &encodedSize) != CFGCODEC_OK)
      return "encode failed";
    Bytes back(plain.size());
    size_t backSize = 0;
    const cfgcodec_status decoded =
        cfgcodec_decode(encoded, encodedSize, key, 0, back.data(), back.size(), &backSize);
    // Released before the comparison, so the early return below does not leak it.
    cfgcodec_free(encoded);
    if (decoded != CFGCODEC_OK || back != plain) return "buffer round " + std::to_string(round);

    WriteBytes(plainPath, plain);
    if (cfgcodec_encode_file(plainPath.c_str(), encodedPath.c_str(), key, CFGCODEC_NO_SYNC, nullptr) != CFGCODEC_OK ||
        cfgcodec_decode_file(encodedPath.c_str(), backPath.c_str(), key, CFGCODEC_NO_SYNC, nullptr) != CFGCODEC_OK ||
        ReadBytes(backPath) != plain)
      return "file round " + std::to_string(round);
  }
  return "";
}

TEST(LibThreads, EightThreadsRoundTripBuffersAndFilesAtOnce) {
  TempDir dir;
  std::vector<std::string> failures(kThreads);
  {
    // A jthread joins when destroyed, so the end of this block waits for the threads before
    // failures is read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&dir, &failures, i] { failures[static_cast<std::size_t>(i)] = RoundTrips(dir, i); });
  }
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(failures[static_cast<std::size_t>(i)], "") << "thread " << i;
  // Later rounds write over the same three files, so 24 entries remain; one more would be a
  // leftover temporary.
  EXPECT_EQ(dir.entries().size(), static_cast<std::size_t>(3 * kThreads));
}

}  // namespace
