// The word scramble and the key setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Implementations.h"
#include "TempDir.h"
#include "TestSystem.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/format/Format.h"

using namespace cfgcodec;

namespace {

// Reference: the transform byte by byte, straight from the format's definition.
Bytes ReferenceScramble(Bytes data, std::uint32_t key) {
  // Only whole words are transformed, so a tail of one to three bytes keeps its value: 7 bytes
  // make one word, and bytes 4 to 6 come back unchanged.
  const std::size_t words = data.size() / 4;
  // The position modulo 4 picks the key byte, lowest first. With key 0x11223344, byte 0 is XORed
  // with 0x44, byte 3 with 0x11 and byte 4 with 0x44 again; the cast drops the key's higher bits.
  for (std::size_t i = 0; i < words * 4; ++i)
    data[i] = static_cast<std::uint8_t>(data[i] ^ (key >> (8 * (i % 4))));
  return data;
}

TEST(ScrambleTest, MatchesByteDefinitionForEveryLengthAndAlignment) {
  // The range ends at 200 at the latest, so at least 100 of the 300 bytes lie behind it for the
  // check on untouched bytes.
  const Bytes source = RandomBytes(300, 5);
  for (std::size_t offset = 0; offset < 8; ++offset)
    for (std::size_t size = 0; size + offset <= 200; ++size) {
      Bytes buffer(source.begin() + static_cast<long>(offset),
                   source.begin() + static_cast<long>(offset + size));
      // The reference works on a copy that starts at index 0, so the key's phase must follow the
      // start of the range and not the address: at offset 3 the first byte still meets 0x44.
      const Bytes expected = ReferenceScramble(buffer, 0x11223344u);
      // Scramble in place at an unaligned address inside a larger buffer.
      Bytes host(source);
      ScramblePayload(host.data() + offset, size, 0x11223344u);
      ASSERT_EQ(Bytes(host.begin() + static_cast<long>(offset),
                      host.begin() + static_cast<long>(offset + size)),
                expected)
          << "offset " << offset << " size " << size;
      // Bytes outside the range are never touched.
      ASSERT_TRUE(std::equal(host.begin() + static_cast<long>(offset + size), host.end(),
                             source.begin() + static_cast<long>(offset + size)));
    }
}

// Every path the machine can run, over lengths that reach the wide paths'
// 256-byte rounds, 64-byte steps and their word and byte tails.
struct ScramblePathCase {
  const char* name;
  void (*scramble)(std::uint8_t*, std::size_t, std::uint32_t);
  // Asked at run time, before the path is called.
  bool (*available)();
};

// Gives paths without a processor requirement the same function shape, so SetUp can call the
// member without a null check.
bool AlwaysAvailable() { return true; }

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
const ScramblePathCase kScramblePaths[] = {
    {"generic", &ScramblePayloadGeneric, &AlwaysAvailable},
    {"avx512", &ScramblePayloadAvx512, &ScrambleAvx512Supported},
    {"dispatched", &ScramblePayload, &AlwaysAvailable},
};

class ScramblePathTest : public ::testing::TestWithParam<ScramblePathCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a path the processor lacks is never
    // entered and is reported as skipped, not failed.
    if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " path not available here";
  }
};

TEST_P(ScramblePathTest, MatchesByteDefinitionOnLongBuffers) {
  const Bytes source = RandomBytes(1200, 13);
  for (const std::size_t offset : {0u, 1u, 3u, 4u, 7u})
    for (std::size_t size = 0; size + offset <= 1100; ++size) {
      Bytes host(source);
      GetParam().scramble(host.data() + offset, size, 0x9E3779B9u);
      // The expectation is the whole buffer, so one comparison covers the bytes before the range,
      // the word tail and everything behind it. A size of 1099 changes 1096 bytes and leaves 3.
      Bytes expected(source);
      for (std::size_t i = 0; i < size / 4 * 4; ++i)
        expected[offset + i] = static_cast<std::uint8_t>(expected[offset + i] ^ (0x9E3779B9u >> (8 * (i % 4))));
      ASSERT_EQ(host, expected) << "offset " << offset << " size " << size;
    }
}

std::string ScramblePathName(const ::testing::TestParamInfo<ScramblePathCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(AllPaths, ScramblePathTest, ::testing::ValuesIn(kScramblePaths),
                         ScramblePathName);

TEST(ScrambleTest, KeyLeastSignificantByteGoesFirst) {
  // XOR with zero yields the key itself, which makes its byte order directly visible.
  Bytes data(4, 0);
  ScramblePayload(data.data(), data.size(), 0xA1B2C3D4u);
  EXPECT_EQ(data, (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(ScrambleTest, UndoesItself) {
  const Bytes original = RandomBytes(1027, 9);
  Bytes data = original;
  ScramblePayload(data.data(), data.size(), 0xDEADBEEFu);
  // Without this check a scramble that did nothing would pass the round trip. The length, 4 * 256
  // + 3, includes an unscrambled tail.
  EXPECT_NE(data, original);
  ScramblePayload(data.data(), data.size(), 0xDEADBEEFu);
  EXPECT_EQ(data, original);
}

struct KeyCase {
  const char* text;
  bool valid;
  // Not compared when the text is invalid; those cases just carry 0.
  std::uint32_t key;
};

class ParseScrambleKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ParseScrambleKeyTest, AcceptsOneToEightHexDigitsWithOptionalPrefix) {
  const auto parsed = ParseScrambleKey(GetParam().text);
  ASSERT_EQ(parsed.has_value(), GetParam().valid) << GetParam().text;
  if (parsed) {
    EXPECT_EQ(*parsed, GetParam().key);
  }
}

// The limit counts digits without the prefix: "0XFFFFFFFF" has ten characters but eight digits and
// passes, while "0x123456789" has nine digits and fails. Just one prefix is accepted, so "0x0x1"
// fails at its second x.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScrambleKeyTest,
    ::testing::Values(KeyCase{"0", true, 0}, KeyCase{"f", true, 0xF},
                      KeyCase{"0x1234abcd", true, 0x1234ABCDu}, KeyCase{"0XFFFFFFFF", true, 0xFFFFFFFFu},
                      KeyCase{"DeadBeef", true, 0xDEADBEEFu}, KeyCase{"", false, 0},
                      KeyCase{"0x", false, 0}, KeyCase{"123456789", false, 0},
                      KeyCase{"0x123456789", false, 0}, KeyCase{"12g4", false, 0},
                      KeyCase{" 12", false, 0}, KeyCase{"-1", false, 0}, KeyCase{"0x0x1", false, 0}));

class KeyEnvironmentTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a key set here cannot leak into later tests of the same
  // process.
  void TearDown() override { UnsetEnvironment(kScrambleKeyVariable); }
};

TEST_F(KeyEnvironmentTest, UnsetVariableGivesBuiltInKey) {
  // The variable may already be set in the environment the tests were started from.
  UnsetEnvironment(kScrambleKeyVariable);
  const KeySetting setting = ScrambleKeyFromEnvironment();
  ASSERT_TRUE(setting.ok());
  EXPECT_EQ(setting.key, BuiltInScrambleKey());
}

TEST_F(KeyEnvironmentTest, ValidVariableOverridesBuiltInKey) {
  SetEnvironment(kScrambleKeyVariable, "0x0badf00d");
  const KeySetting setting = ScrambleKeyFromEnvironment();
  ASSERT_TRUE(setting.ok());
  EXPECT_EQ(setting.key, 0x0BADF00Du);
}

TEST_F(KeyEnvironmentTest, InvalidVariableIsAnErrorNamingIt) {
  for (const std::string bad : {"", "xyz", "0x123456789"}) {
    // Windows cannot hold a variable with an empty value.
    if (bad.empty() && !kEnvironmentHoldsEmptyValues) continue;
    SetEnvironment(kScrambleKeyVariable, bad);
    const KeySetting setting = ScrambleKeyFromEnvironment();
    EXPECT_FALSE(setting.ok()) << '"' << bad << '"';
    // The message has to contain the variable's name, so that a user can tell which setting to
    // correct.
    EXPECT_NE(setting.error.find(kScrambleKeyVariable), std::string::npos) << setting.error;
  }
}

}  // namespace
