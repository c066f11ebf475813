// UTF-8 and UTF-16 both ways: well-formed text in every length of sequence
// and surrogate pairs converts exactly; what is not well-formed fails the
// strict conversions and becomes U+FFFD in the lossy ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "CaseNames.h"
#include "TextCases.h"
#include "cfgcodec/platform/Text.h"

using namespace cfgcodec::platform;

namespace {

class FromUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FromUtf8, ConvertsWellFormedTextAndRefusesOrReplacesTheRest) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16Lossy(c.utf8), c.utf16);
  EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wellFormed ? std::optional(c.utf16) : std::nullopt);
  if (c.wellFormed) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FromUtf8, ::testing::ValuesIn(kUtf8Cases), CaseName<Utf8Case>);

class FromUtf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(FromUtf16, ConvertsWellFormedTextAndRefusesOrReplacesTheRest) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8Lossy(c.utf16), c.utf8);
  EXPECT_EQ(Utf16ToUtf8(c.utf16), c.wellFormed ? std::optional(c.utf8) : std::nullopt);
  if (c.wellFormed) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FromUtf16, ::testing::ValuesIn(kUtf16Cases), CaseName<Utf16Case>);

// The system's own tables of single-byte code pages, iconv's on POSIX and
// MultiByteToWideChar's on Windows, agree on what each byte stands for, an
// undefined byte standing for the character of its own number; a code page
// that is not single-byte, or unknown, has no table.
TEST(SingleByteCodePage, GivesEachBytesCharacterAndRefusesOthers) {
  struct Case {
    unsigned number;
    unsigned char byte;
    char32_t character;
  };
  const Case cases[] = {
      {1252, 'A', U'A'}, {1252, 0x80, U'\u20AC'}, {1252, 0x81, U'\u0081'}, {1252, 0xE9, U'\u00E9'},
      {1251, 0xC0, U'\u0410'}, {1250, 0x8A, U'\u0160'}, {437, 0xC4, U'\u2500'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " byte " + std::to_string(c.byte));
    const auto table = SingleByteCodePage(c.number);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>((*table)[c.byte]), static_cast<std::uint32_t>(c.character));
  }
  for (const unsigned number : {932u, 65001u, 12345u}) EXPECT_FALSE(SingleByteCodePage(number).has_value()) << number;
}

}  // namespace
