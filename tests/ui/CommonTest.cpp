// WideToAnsi: window text to the narrow paths the file functions take. Built
// twice on Windows: with the UTF-8 code page manifest, where the cases below
// hold as on Linux, and without it (CFGCODEC_TEST_WINDOWS_1252), where the
// ANSI code page is the system's and text it lacks must not come out as a
// look-alike.
#include <gtest/gtest.h>

#include "Common.h"

#ifdef CFGCODEC_TEST_WINDOWS_1252
#include <windows.h>
#endif

namespace {

struct ConversionCase {
  const char* name;
  std::u16string text;
  std::string narrow;
};

class WideToAnsiTest : public ::testing::TestWithParam<ConversionCase> {
#ifdef CFGCODEC_TEST_WINDOWS_1252
 protected:
  void SetUp() override {
    if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << ::GetACP() << ", not 1252";
  }
#endif
};

TEST_P(WideToAnsiTest, ConvertsExactlyOrNotAtAll) {
  EXPECT_EQ(WideToAnsi(GetParam().text.c_str()), GetParam().narrow);
}

std::string CaseName(const ::testing::TestParamInfo<ConversionCase>& param) {
  return param.param.name;
}

#ifndef CFGCODEC_TEST_WINDOWS_1252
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

#else
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToAnsiTest,
    ::testing::Values(
        ConversionCase{"Empty", u"", ""},
        ConversionCase{"Ascii", u"C:\\cfg\\MBBIOSConfig.ini", "C:\\cfg\\MBBIOSConfig.ini"},
        ConversionCase{"Latin1", u"caf\u00e9.ini", "caf\xe9.ini"},
        ConversionCase{"EuroSignAt0x80", u"\u20ac.ini", "\x80.ini"},
        // Best fit would give "A.ini", another file's name.
        ConversionCase{"BestFitRefused", u"\u0100.ini", ""},
        ConversionCase{"NotInThePage", u"\u914d\u7f6e.ini", ""},
        ConversionCase{"LoneHighSurrogate", std::u16string{u'a', char16_t(0xD83D), u'b'}, ""}),
    CaseName);
#endif

}  // namespace
