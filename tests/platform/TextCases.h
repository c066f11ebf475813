// The conversion cases both text tests run: TextTest.cpp through the portable
// functions, TextWinTest.cpp through the wide paths of Windows' W functions.
#pragma once

#include <string>

namespace {

// UTF-8 in; its UTF-16 form, with U+FFFD for each byte that starts no
// well-formed sequence; and whether there was none.
struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
  bool wellFormed;
};

const Utf8Case kUtf8Cases[] = {
    {"Empty", "", u"", true},
    {"Ascii", "CFGCODEC_KEY", u"CFGCODEC_KEY", true},
    {"TwoBytes", "caf\xc3\xa9", u"caf\u00e9", true},
    {"ThreeBytes", "\xe9\x85\x8d", u"\u914d", true},
    {"FourBytes", "\xf0\x9f\x98\x80", u"\U0001F600", true},
    {"LastCodePoint", "\xf4\x8f\xbf\xbf", u"\U0010FFFF", true},
    {"ZeroInside", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"LoneContinuation", "a\x80" "b", u"a\uFFFDb", false},
    {"CutShort", "a\xe9\x85", u"a\uFFFD\uFFFD", false},
    {"Overlong", "\xc0\xaf", u"\uFFFD\uFFFD", false},
    {"OverlongThreeBytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD", false},
    {"Surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"PastLastCodePoint", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"NoLeadAtAll", "\xff" "a", u"\uFFFDa", false},
};

// UTF-16 in; its UTF-8 form, with U+FFFD for each unpaired surrogate; and
// whether there was none.
struct Utf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
  bool wellFormed;
};

const Utf16Case kUtf16Cases[] = {
    {"Empty", u"", "", true},
    {"Ascii", u"/tmp/b.ini", "/tmp/b.ini", true},
    {"TwoBytes", u"/caf\u00e9.ini", "/caf\xc3\xa9.ini", true},
    {"ThreeBytes", u"\u914d\u7f6e", "\xe9\x85\x8d\xe7\xbd\xae", true},
    {"SurrogatePair", u"/\U0001F600", "/\xf0\x9f\x98\x80", true},
    {"LoneHighSurrogate", std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xef\xbf\xbd" "b", false},
    {"HighSurrogateAtEnd", std::u16string{u'/', char16_t(0xD83D)}, "/\xef\xbf\xbd", false},
    {"LoneLowSurrogate", std::u16string{char16_t(0xDE00), u'a'}, "\xef\xbf\xbd" "a", false},
    {"PairReversed", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd", false},
};

}  // namespace
