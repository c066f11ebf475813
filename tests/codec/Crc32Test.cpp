// Every CRC-32 path this machine can run, checked against zlib's crc32.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "Implementations.h"
#include "TempDir.h"
#include "cfgcodec/format/Format.h"

using namespace cfgcodec;

namespace {

// Holds the table's fields by value, so that the dispatcher, which has no table entry, can run
// through the same tests.
struct PathCase {
  const char* name;
  Crc32UpdateFn update;
  bool (*available)();
};

// The dispatcher chooses an implementation the processor supports, so it needs no check of its
// own.
bool Always() { return true; }

// Every entry of the implementation table, and the dispatcher in front of them.
std::vector<PathCase> Paths() {
  // Unsupported implementations are listed too, so they appear as skipped instead of vanishing
  // from the results.
  std::vector<PathCase> paths;
  for (const Crc32Implementation& each : Crc32Implementations())
    paths.push_back({each.name, each.update, each.supported});
  paths.push_back({"dispatched", &Crc32Update, &Always});
  return paths;
}

std::uint32_t Zlib(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32(0L, data, static_cast<uInt>(size)));
}

class Crc32PathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  // Skipping in SetUp keeps the test body from running, so an update function is not called on a
  // processor that lacks its instructions.
  void SetUp() override {
    if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " path not available here";
  }
};

TEST_P(Crc32PathTest, MatchesZlibForEveryShortLengthAndAlignment) {
  const Bytes data = RandomBytes(600, 7);
  // Sixteen consecutive offsets cover every alignment within 16 bytes wherever the buffer starts.
  // Size 0 is included and must yield 0.
  for (std::size_t offset = 0; offset < 16; ++offset)
    for (std::size_t size = 0; size + offset <= 330; ++size)
      ASSERT_EQ(GetParam().update(0, data.data() + offset, size), Zlib(data.data() + offset, size))
          << "offset " << offset << " size " << size;
}

// The folding paths switch strategy at 64, 128, 256 and 512 bytes and fold
// leftovers of 64 and 16 bytes: every length up to a few rounds of the widest
// loop, at start offsets that cover 16- and 64-byte alignment.
TEST_P(Crc32PathTest, MatchesZlibAcrossEveryFoldingBoundary) {
  const Bytes data = RandomBytes(1300, 9);
  // Sizes start at 300 because the short-length test already reaches 315 at its largest offset,
  // which leaves no gap between the two.
  for (const std::size_t offset : {0u, 1u, 7u, 16u, 33u, 63u})
    for (std::size_t size = 300; size + offset <= 1300; ++size)
      ASSERT_EQ(GetParam().update(0, data.data() + offset, size), Zlib(data.data() + offset, size))
          << "offset " << offset << " size " << size;
}

TEST_P(Crc32PathTest, MatchesZlibOnLargeBuffers) {
  for (const std::size_t size : {4095u, 4096u, 65537u, 1u << 20, (1u << 20) + 13}) {
    // Three spare bytes let the largest offset still have size bytes to read.
    const Bytes data = RandomBytes(size + 3, static_cast<std::uint32_t>(size));
    for (std::size_t offset : {0u, 1u, 3u})
      EXPECT_EQ(GetParam().update(0, data.data() + offset, size), Zlib(data.data() + offset, size))
          << "size " << size << " offset " << offset;
  }
}

// The value returned for the first piece is passed in as the start of the second, as with zlib's
// crc32. Cuts at 0 and 5000 make one piece empty, and an empty piece must hand the running value
// back unchanged.
TEST_P(Crc32PathTest, ContinuesAcrossPiecesLikeOneCall) {
  const Bytes data = RandomBytes(5000, 11);
  const std::uint32_t whole = Zlib(data.data(), data.size());
  for (const std::size_t cut : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 1000u, 4999u, 5000u}) {
    const std::uint32_t first = GetParam().update(0, data.data(), cut);
    EXPECT_EQ(GetParam().update(first, data.data() + cut, data.size() - cut), whole) << "cut " << cut;
  }
}

// 0xCBF43926 is the published check value of CRC-32 for these nine digits, so this case does not
// depend on zlib.
TEST_P(Crc32PathTest, KnownCheckValue) {
  const Bytes text = ToBytes("123456789");
  EXPECT_EQ(GetParam().update(0, text.data(), text.size()), 0xCBF43926u);
}

// Names go to GoogleTest unchanged, so implementation names must be unique, use only letters,
// digits and underscores, and differ from "dispatched".
std::string PathName(const ::testing::TestParamInfo<PathCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(AllPaths, Crc32PathTest, ::testing::ValuesIn(Paths()), PathName);

TEST(Crc32Test, CountOfZeroOrLessReadsNothingAndYieldsZero) {
  // A null pointer proves no byte is read.
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  // A negative count converted to an unsigned size would become huge, so the sign has to be tested
  // first. INT32_MIN is the extreme, as it has no positive counterpart.
  EXPECT_EQ(Crc32(nullptr, -1), 0u);
  EXPECT_EQ(Crc32(nullptr, INT32_MIN), 0u);
}

TEST(Crc32Test, SignedCountEntryPointMatchesZlib) {
  const Bytes data = RandomBytes(1000, 3);
  EXPECT_EQ(Crc32(data.data(), 1000), Zlib(data.data(), 1000));
}

TEST(Crc32Test, DispatcherUsesTheFirstImplementationTheProcessorRuns) {
  const auto table = Crc32Implementations();
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(table.back().supported()) << "the last entry must run everywhere";
  for (const Crc32Implementation& each : table) {
    // Table order is the order of preference, so the first supported entry must be the active one.
    // Addresses are compared, so the table has to refer to the dispatcher's own entries and not to
    // copies.
    if (!each.supported()) continue;
    EXPECT_EQ(&ActiveCrc32Implementation(), &each) << each.name;
    break;
  }
}

}  // namespace
