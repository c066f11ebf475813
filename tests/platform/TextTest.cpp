// UTF-8 and UTF-16 both ways: well-formed text in every length of sequence
// and surrogate pairs converts exactly; what is not well-formed fails the
// strict conversions and becomes U+FFFD in the lossy ones.
#include <gtest/gtest.h>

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

}  // namespace
