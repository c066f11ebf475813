// The descriptor table grown ahead of need (Linux: /proc/self/status tells
// its size as FDSize), with nothing left open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "cfgcodec/platform/Files.h"

using namespace cfgcodec;

namespace {

// Compares the descriptor table's size and the set of open descriptors before and after a
// reservation, both read from /proc/self. A size of 0 means that FDSize could not be read, and the
// size checks are then skipped.
std::size_t DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "FDSize:" && status >> word) return std::stoul(word);
  return 0;
}

std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  // The descriptor that reads the folder is listed too. It takes the lowest free number, so two
  // calls agree when nothing was left open between them.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    open.insert(entry.path().filename().string());
  return open;
}

TEST(ReserveDescriptors, GrowsTheTableAndLeavesNothingOpen) {
  if (DescriptorTableSize() == 0) GTEST_SKIP() << "no FDSize in /proc/self/status";
  // Capped at the process's limit: with a limit of 1024 the test asks for 1024, not 3000.
  const std::size_t wanted = std::min<std::size_t>(3000, platform::OpenFileLimit());
  ASSERT_LT(DescriptorTableSize(), wanted) << "the table is that large already; nothing to show";
  const auto before = OpenDescriptors();
  platform::ReserveDescriptors(wanted);
  EXPECT_GE(DescriptorTableSize(), wanted);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ReserveDescriptors, AskingPastTheLimitGoesAsFarAsTheLimit) {
  const auto before = OpenDescriptors();
  platform::ReserveDescriptors(std::numeric_limits<std::size_t>::max());
  // Asking for 0 after the largest request must not shrink the table or close anything.
  platform::ReserveDescriptors(0);
  EXPECT_EQ(OpenDescriptors(), before);
  if (DescriptorTableSize() != 0) {
    EXPECT_GE(DescriptorTableSize(), platform::OpenFileLimit());
  }
}

}  // namespace
