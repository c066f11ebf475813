// WideToAnsi: window text to the narrow paths the file functions take.
#include <gtest/gtest.h>

#include "ui/Common.h"


namespace {

struct ConversionCase {
  const char* name;
  std::u16string text;
  std::string narrow;
};

class WideToAnsiTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(WideToAnsiTest, ConvertsExactlyOrNotAtAll) {
  EXPECT_EQ(WideToAnsi(GetParam().text.c_str()), GetParam().narrow);
}

std::string CaseName(const ::testing::TestParamInfo<ConversionCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideToAnsiTest,
    ::testing::Values(
        ConversionCase{"Empty", u"", ""},
        ConversionCase{"Ascii", u"/tmp/MBBIOSConfig.ini", "/tmp/MBBIOSConfig.ini"},
        ConversionCase{"TwoByteUtf8", u"/caf\u00e9.ini", "/caf\xc3\xa9.ini"},
        ConversionCase{"ThreeByteUtf8", u"/\u914d\u7f6e.ini", "/\xe9\x85\x8d\xe7\xbd\xae.ini"},
        ConversionCase{"SurrogatePair", u"/\U0001F600", "/\xf0\x9f\x98\x80"},
        ConversionCase{"LoneHighSurrogate", std::u16string{u'/', char16_t(0xD83D), u'a'}, ""},
        ConversionCase{"HighSurrogateAtEnd", std::u16string{u'/', char16_t(0xD83D)}, ""},
        ConversionCase{"LoneLowSurrogate", std::u16string{char16_t(0xDE00), u'a'}, ""}),
    CaseName);

}  // namespace
