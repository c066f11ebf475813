// How a text's bytes become the UTF-8 the INI reader reads, and back: a
// table of texts in each encoding, decoded whole and in pieces of every size
// (a mark, a UTF-16 unit or a surrogate pair cut between two pieces must
// decode as the whole text does) and encoded back to the very same bytes; the
// texts that are not sound UTF-16; and what an encoding cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cfgcodec/ini/IniEncoding.h"

using namespace cfgcodec;
using namespace std::string_literals;

namespace {

constexpr IniReading kUtf8{IniEncoding::Utf8, nullptr};
constexpr IniReading kUtf16Le{IniEncoding::Utf16Le, nullptr};
constexpr IniReading kUtf16Be{IniEncoding::Utf16Be, nullptr};
// The reading holds the code page by pointer, so it refers to the table Windows1252() returns and
// carries none of its own.
IniReading InWindows1252() { return {IniEncoding::CodePage, &Windows1252()}; }

// One row serves both directions: bytes must decode to utf8 under reading, and utf8 encoded under
// reading must give bytes again. Only texts that survive the round trip belong here.
struct DecodeCase {
  const char* name;
  std::string bytes;
  bool withCodePage;  // Windows-1252 offered for a text that is not UTF-8
  std::string utf8;
  IniReading reading;
};

// GoogleTest finds this through the namespace of DecodeCase and prints the name for a failing row
// instead of dumping the object.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

std::vector<DecodeCase> DecodeCases() {
  const std::string mark = "\xEF\xBB\xBF";
  // A UTF-16 mark comes out as the UTF-8 one, so the mark survives into the decoded text. In the
  // little-endian surrogate row, 3D D8 00 DE are the units D83D and DE00, which make U+1F600, in
  // UTF-8 F0 9F 98 80. Literals with a NUL inside need the s suffix, or the string would end at
  // the first NUL.
  return {
      {"UTF-16LE", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0"s, false, mark + "[S]\r\nk=\xC3\xA9", kUtf16Le},
      {"UTF-16BE", "\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xE9"s, false, mark + "[S]\nk=\xC3\xA9", kUtf16Be},
      {"UTF-16LE, a pair of surrogates", "\xFF\xFEk\0=\0\x3D\xD8\x00\xDE"s, false, mark + "k=\xF0\x9F\x98\x80", kUtf16Le},
      {"UTF-16BE, a pair of surrogates", "\xFE\xFF\0k\0=\xD8\x3D\xDE\x00"s, false, mark + "k=\xF0\x9F\x98\x80", kUtf16Be},
      {"UTF-16LE, the mark alone", "\xFF\xFE", false, mark, kUtf16Le},
      {"UTF-16LE, a NUL character", "\xFF\xFEk\0=\0\0\0"s, false, mark + "k=\0"s, kUtf16Le},
      {"UTF-16 wins over the code page", "\xFF\xFEk\0"s, true, mark + "k", kUtf16Le},
      {"ASCII", "[S]\nk=v\n", true, "[S]\nk=v\n", kUtf8},
      {"UTF-8 with its mark", mark + "k=\xC3\xA9", true, mark + "k=\xC3\xA9", kUtf8},
      {"empty", "", true, "", kUtf8},
      {"one byte FF, no mark", "\xFF", false, "\xFF", kUtf8},
      {"FF FE is a mark only at the start", "k\xFF\xFE", false, "k\xFF\xFE", kUtf8},
      {"not UTF-8, no code page: bytes", "[Caf\xE9]", false, "[Caf\xE9]", kUtf8},
      {"not UTF-8: Windows-1252", "[Caf\xE9]\nk=\x80\x81\x9F", true, "[Caf\xC3\xA9]\nk=\xE2\x82\xAC\xC2\x81\xC5\xB8",
       InWindows1252()},
      {"UTF-8 cut at the end: Windows-1252", "k=\xC3", true, "k=\xC3\x83", InWindows1252()},
      {"an overlong form: Windows-1252", "k=\xC0\xAF", true, "k=\xC3\x80\xC2\xAF", InWindows1252()},
  };
}

// Decodes `bytes` fed in pieces of `piece` bytes (0: whole), as a reader
// does, reading it again in the code page when the decoder says so.
IniDecodedText DecodeInPieces(std::string_view bytes, const IniCodePage* fallback, std::size_t piece) {
  const auto pass = [&](IniDecoder& decoder) {
    std::string utf8, buffer;
    const std::size_t step = piece == 0 ? std::max<std::size_t>(bytes.size(), 1) : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) utf8 += decoder.Feed(bytes.substr(at, step), buffer);
    utf8 += decoder.Finish(buffer);
    return utf8;
  };
  IniDecoder first;
  // Braced initialisers run from left to right, so the whole text has gone through the decoder
  // before Settled and fault are asked. Reordering the members of IniDecodedText would break that.
  IniDecodedText decoded{pass(first), first.Settled(fallback), first.fault()};
  // The settled reading can differ from the one the first pass used. For the bytes of k= and a
  // lone C3 with Windows-1252 offered, the second pass starts in the code page and its text,
  // ending in C3 83, replaces the first. The fault stays that of the first pass.
  if (decoded.reading != first.reading()) {
    IniDecoder again(decoded.reading.codePage);
    decoded.utf8 = pass(again);
  }
  return decoded;
}

class IniDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(IniDecodeTable, DecodesWholeAndInPiecesAndEncodesBackExactly) {
  const DecodeCase& c = GetParam();
  const IniCodePage* fallback = c.withCodePage ? &Windows1252() : nullptr;
  const IniDecodedText whole = IniDecodeText(c.bytes, fallback);
  EXPECT_EQ(whole.fault, std::nullopt);
  EXPECT_EQ(whole.utf8, c.utf8);
  EXPECT_EQ(DescribeReading(whole.reading), DescribeReading(c.reading));
  EXPECT_EQ(whole.reading, c.reading);
  // Sizes run from single bytes up to the whole text. In the ten-byte little-endian surrogate row,
  // pieces of 7 cut the high surrogate in half, and pieces of 8 cut between the two surrogates.
  for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const IniDecodedText pieces = DecodeInPieces(c.bytes, fallback, piece);
    EXPECT_EQ(pieces.fault, std::nullopt);
    EXPECT_EQ(pieces.utf8, c.utf8);
    EXPECT_EQ(pieces.reading, c.reading);
  }
  // Written back, whole and in pieces of every size: the very same bytes.
  EXPECT_EQ(IniEncodeText(whole.utf8, whole.reading), c.bytes);
  // The pieces are now cut from the UTF-8 side, so one may end inside a character: at size 1 the
  // euro sign E2 82 AC arrives in three calls. Feed must accept such a part and carry it over to
  // the next call, which is why one encoder serves the whole text.
  for (std::size_t piece = 1; piece <= c.utf8.size(); ++piece) {
    IniEncoder encoder(c.reading);
    std::string bytes;
    for (std::size_t at = 0; at < c.utf8.size(); at += piece)
      ASSERT_TRUE(encoder.Feed(std::string_view(c.utf8).substr(at, piece), bytes));
    EXPECT_TRUE(encoder.Finish());
    EXPECT_EQ(bytes, c.bytes) << "pieces of " << piece;
  }
}

// Each row becomes a test of its own, numbered by its place in the table, so a row added in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Texts, IniDecodeTable, ::testing::ValuesIn(DecodeCases()));

// Windows-1252 is offered in each case, which also shows that a text with a UTF-16 mark does not
// fall back to the code page when its units are unsound.
TEST(IniDecode, TextThatIsNotSoundUtf16IsAFaultWholeOrInPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string_view reason;
  };
  // In the last row the units after the mark are 006B, DE00 and 003D; DE00 is a low surrogate with
  // no high one before it. In the row before, D83D is followed by 006B, which cannot complete a
  // pair.
  const std::vector<Case> cases = {
      {"an odd number of bytes", "\xFF\xFEk\0="s, "an odd number of bytes"},
      {"the mark and one byte", "\xFE\xFF\0"s, "an odd number of bytes"},
      {"a high surrogate at the end", "\xFF\xFEk\0\x3D\xD8"s, "a lone surrogate"},
      {"a high surrogate before a letter", "\xFF\xFE\x3D\xD8k\0"s, "a lone surrogate"},
      {"a low surrogate alone", "\xFE\xFF\0k\xDE\x00\0="s, "a lone surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IniDecodedText whole = IniDecodeText(c.bytes, &Windows1252());
    ASSERT_TRUE(whole.fault.has_value());
    EXPECT_NE(whole.fault->find("not sound UTF-16"), std::string::npos) << *whole.fault;
    EXPECT_NE(whole.fault->find(c.reason), std::string::npos) << *whole.fault;
    // Decoding a whole text gives no partial result on a fault, even where sound characters such
    // as the k of the first row came before it.
    EXPECT_EQ(whole.utf8, "");
    for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
      // Only the fault is checked here, not the text: a decoder fed in pieces may have handed out
      // characters before it met the bad unit.
      const IniDecodedText pieces = DecodeInPieces(c.bytes, &Windows1252(), piece);
      EXPECT_TRUE(pieces.fault.has_value()) << "pieces of " << piece;
    }
  }
}

TEST(IniEncode, WhatAnEncodingCannotHoldIsRefusedBeforehand) {
  struct Case {
    const char* name;
    std::string utf8;
    IniReading reading;
    std::optional<std::string> bytes;  // nullopt: refused
  };
  // The second row also pins down that no mark is added to a text without one: C4 80 is U+0100,
  // written as just 00 01 in little-endian order.
  const std::vector<Case> cases = {
      {"any bytes in a UTF-8 text", "k=\xFF", kUtf8, "k=\xFF"},
      {"a letter beyond Latin-1 in UTF-16", "\xC4\x80", kUtf16Le, "\x00\x01"s},
      {"bytes that are not UTF-8 in UTF-16", "k=\xFF", kUtf16Be, std::nullopt},
      {"the euro sign in Windows-1252", "\xE2\x82\xAC", InWindows1252(), "\x80"},
      {"a letter Windows-1252 lacks", "A\xC4\x80", InWindows1252(), std::nullopt},
      {"bytes that are not UTF-8 in Windows-1252", "\xE9", InWindows1252(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = IniEncodingRefusal(c.utf8, c.reading);
    // The refusal and the encoder must agree: an empty refusal goes with bytes, and a refusal with
    // nullopt from IniEncodeText below.
    EXPECT_EQ(refusal.empty(), c.bytes.has_value()) << refusal;
    if (!c.bytes) {
      EXPECT_NE(refusal.find(DescribeReading(c.reading)), std::string::npos) << refusal;
    }
    EXPECT_EQ(IniEncodeText(c.utf8, c.reading), c.bytes);
  }
}

}  // namespace
