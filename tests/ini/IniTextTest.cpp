// INI text read, set and unset as the private-profile services do it: one
// table of get and set cases and one of unset cases whose expected bytes are
// written out by hand, a table of
// the names and values a set refuses, and the section and key listings. The
// get, set and unset cases and the listings are also read in pieces of every size,
// as a file arrives chunk by chunk: a line end, a CRLF or the byte-order mark
// cut between two pieces must read as the whole text does.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cfgcodec/ini/IniScan.h"
#include "cfgcodec/ini/IniText.h"

using namespace cfgcodec;
using namespace std::string_view_literals;

namespace {

// Picks the half of the test body that a row runs through, so reading and setting can share one
// table and one row type.
enum class Op { Get, Set };

// Get: IniGetValue(text, section, key) is `expected` (nullopt: missing).
// Set: IniSetValue(text, section, key, value, lineEnd) is `expected`, byte
// for byte; the value then reads back as `readBack`.
struct IniCase {
  // The part before the first underscore names the rule tested, so a filter such as *Trim_* runs
  // one group. gtest needs the names to be unique.
  const char* name;
  Op op;
  // A plain literal converted to a view ends at its first NUL, so a row with NUL bytes is written
  // with the sv suffix: "[s]\nk=a\0b\n"sv keeps the b and the line end.
  std::string_view text;
  std::string_view section;
  std::string_view key;
  // Read by set rows only; Get leaves it empty.
  std::string_view value;
  // Nullopt and an empty view are different answers: the first says the key is not there, the
  // second that it is there with an empty value, as in "k=". A set row must hold a text, which the
  // test asserts.
  std::optional<std::string_view> expected;
  // The line end to fall back on when the text has none of its own. LineEnd_FirstLineLfWins passes
  // CRLF, yet the added line ends in LF because the first line does; in
  // LineEnd_DefaultWhenTextHasNone the text is "[s]" alone and the CRLF is used.
  std::string_view lineEnd;
  // What a get returns after the set, which can differ from value because reading trims blanks and
  // takes off one pair of matching quotes.
  std::string_view readBack;
};

void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

// The type cannot be default-constructed, so the constant is copied from std::nullopt; it converts
// to any std::optional, which lets the unset table use it as well.
constexpr std::nullopt_t kMissing = std::nullopt;

IniCase Get(const char* name, std::string_view text, std::string_view section, std::string_view key,
            std::optional<std::string_view> expected) {
  // The three empty fields belong to set rows, and the Get branch of the test does not look at
  // them.
  return {name, Op::Get, text, section, key, {}, expected, {}, {}};
}

IniCase Set(const char* name, std::string_view text, std::string_view section, std::string_view key,
            std::string_view value, std::string_view expected, std::string_view lineEnd = "\n") {
  // value is passed twice, the second time as readBack: a row made here claims that the value
  // survives the round trip unchanged. Values with outer blanks or matching quotes need
  // SetReadingBack.
  return {name, Op::Set, text, section, key, value, expected, lineEnd, value};
}

// A set whose value reads back otherwise than it was given (quotes, spaces).
IniCase SetReadingBack(const char* name, std::string_view text, std::string_view section,
                       std::string_view key, std::string_view value, std::string_view expected,
                       std::string_view readBack) {
  // The line end is fixed to LF here. Given " v\t" the set writes k=v and v reads back; given 'a
  // b' in quotes the quotes are written, and a b reads back without them.
  return {name, Op::Set, text, section, key, value, expected, "\n", readBack};
}

// The least obvious rows are those where a new line ends in a lone CR. In
// LineEnd_LoneCrBeforeBlankLfLineEndsCrlf the first line ends in CR, so the new line would be
// "k=v\r". The next byte is the LF of a blank line, and the two would join into one CRLF and
// swallow that line. The new line is therefore expected as "k=v\r\n", with the blank line's LF
// after it. Before ";c" there is nothing to join, and the lone CR stays.
const IniCase kCases[] = {
    // Plain reading.
    Get("Get_Plain", "[s]\nk=v\n", "s", "k", "v"),
    Get("Get_MissingSection", "[s]\nk=v\n", "t", "k", kMissing),
    Get("Get_MissingKey", "[s]\nk=v\n", "s", "j", kMissing),
    Get("Get_KeyOfAnotherSection", "[s]\nk=v\n[t]\nj=w\n", "s", "j", kMissing),
    Get("Get_SecondSection", "[s]\nk=v\n[t]\nj=w\n", "t", "j", "w"),
    Get("Get_KeyNameRunsToFirstEquals", "[s]\na b = c\n", "s", "a b", "c"),

    // `[]` is the section of the empty name; keys above every header are in
    // no section, not in that one.
    Get("Empty_SectionRead", "k=0\n[]\nk=1\n", "", "k", "1"),
    Get("Empty_SectionOfBlanksRead", "[ \t]\nk=1\n", " ", "k", "1"),
    Get("Empty_KeysAboveEveryHeaderAreNotInIt", "k=0\n[s]\n", "", "k", kMissing),
    Set("Empty_SetInPlace", "[]\nk=1\n", "", "k", "2", "[]\nk=2\n"),
    Set("Empty_SetAddsTheSection", "k=0\n", "", "k", "1", "k=0\n[]\nk=1\n"),

    // Names match without regard to ASCII case; other bytes match exactly.
    Get("Case_SectionAndKeyIgnored", "[SeC]\nKeY=v\n", "sEc", "kEy", "v"),
    Get("Case_NonAsciiNotFolded", "[\xC3\x84]\nk=v\n", "\xC3\xA4", "k", kMissing),
    Get("Case_NonAsciiExact", "[\xC3\x84]\n\xC3\xA9=v\n", "\xC3\x84", "\xC3\xA9", "v"),
    Set("Case_SetKeepsStoredSpelling", "[SeC]\nKeY=1\n", "SEC", "key", "2", "[SeC]\nKeY=2\n"),
    Set("Case_SetAddsKeyUnderStoredSection", "[SeC]\nKeY=1\n", "sec", "Other", "2",
        "[SeC]\nKeY=1\nOther=2\n"),

    // Spaces and tabs around names and values are trimmed.
    Get("Trim_AroundNamesAndValue", "  [ s\t]\n\t k \t=\t v w \t\n", "s", "k", "v w"),
    Get("Trim_QueryArguments", "[s]\nk=v\n", " s\t", "\tk ", "v"),
    Get("Trim_OnlySpacesAndTabs", "[s]\n\vk=v\n", "s", "k", kMissing),
    Set("Trim_SpacesAroundEqualsKept", "[s]\na = old\n", "s", "a", "new", "[s]\na = new\n"),
    Set("Trim_IndentAndTrailingBlanksKept", "[s]\n\t a\t=\t old \t\r\n", "s", "a", "new",
        "[s]\n\t a\t=\t new \t\r\n"),
    SetReadingBack("Trim_SetArgumentsTrimmed", "", " s ", "\tk", " v\t", "[s]\nk=v\n", "v"),

    // The first matching section, and the first matching key in it, win.
    Get("Duplicate_KeyFirstWins", "[s]\nk=1\nK=2\n", "s", "k", "1"),
    Get("Duplicate_SectionFirstWins", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"),
    Get("Duplicate_KeyOnlyInLaterSectionMissing", "[s]\na=1\n[s]\nk=2\n", "s", "k", kMissing),
    Set("Duplicate_SetChangesFirstKey", "[s]\nk=1\nk=2\n", "s", "k", "9", "[s]\nk=9\nk=2\n"),
    Set("Duplicate_SetChangesFirstSection", "[s]\nk=1\n[s]\nk=2\n", "s", "k", "9",
        "[s]\nk=9\n[s]\nk=2\n"),
    Set("Duplicate_SetAddsToFirstSection", "[s]\na=1\n[s]\nk=2\n", "s", "k", "9",
        "[s]\na=1\nk=9\n[s]\nk=2\n"),

    // Keys before the first section belong to none and are never found.
    Get("Orphan_KeyBeforeSectionsNotFound", "k=1\n[s]\nj=2\n", "s", "k", kMissing),
    Get("Orphan_NotUnderEmptySectionName", "k=1\n[s]\n", "", "k", kMissing),
    Set("Orphan_LeftAloneBySet", "k=1\n[s]\nj=2\n", "s", "k", "9", "k=1\n[s]\nj=2\nk=9\n"),
    Set("Orphan_OnlyOrphansSectionAppended", "k=1\n", "s", "k", "9", "k=1\n[s]\nk=9\n"),

    // Line kinds: comments, headers, lines without '='.
    Get("Line_ValueHoldsEquals", "[s]\nk=a=b\n", "s", "k", "a=b"),
    Get("Line_ValueHoldsSemicolon", "[s]\nk=a ; not a comment\n", "s", "k", "a ; not a comment"),
    Set("Line_SetValueHoldingEqualsAndSemicolon", "[s]\nk=1\n", "s", "k", "a=b;c", "[s]\nk=a=b;c\n"),
    Get("Line_CommentSkipped", "[s]\n;k=1\nk=2\n", "s", "k", "2"),
    Get("Line_IndentedCommentSkipped", "[s]\n \t;k=1\n", "s", "k", kMissing),
    Get("Line_HeaderInCommentIsNoHeader", ";[s]\nk=1\n", "s", "k", kMissing),
    Get("Line_NoEqualsNeverFound", "[s]\nk\n", "s", "k", kMissing),
    Get("Line_TextAfterHeaderIgnored", "[s] ; tail\nk=1\n", "s", "k", "1"),
    Get("Line_HeaderNameRunsToFirstBracket", "[a]b]\nk=1\n", "a", "k", "1"),
    Get("Line_UnclosedHeaderIgnored", "[s]\n[t\nk=1\n", "s", "k", "1"),
    Get("Line_UnclosedHeaderOpensNothing", "[s]\n[t\nk=1\n", "t", "k", kMissing),
    Get("Line_UnclosedHeaderIsNoKey", "[s]\n[t=1\n", "s", "[t", kMissing),
    Get("Line_EmptySectionName", "[ ]\nk=1\n", "", "k", "1"),

    // A value wholly inside one pair of matching quotes loses them.
    Get("Quote_Double", "[s]\nk=\"a b\"\n", "s", "k", "a b"),
    Get("Quote_Single", "[s]\nk='a b'\n", "s", "k", "a b"),
    Get("Quote_SpacesInsideKept", "[s]\nk=  \" a \"  \n", "s", "k", " a "),
    Get("Quote_EmptyPair", "[s]\nk=\"\"\n", "s", "k", ""),
    Get("Quote_MismatchedKept", "[s]\nk=\"a'\n", "s", "k", "\"a'"),
    Get("Quote_UnmatchedKept", "[s]\nk=\"abc\n", "s", "k", "\"abc"),
    Get("Quote_LoneDoubleKept", "[s]\nk=\"\n", "s", "k", "\""),
    Get("Quote_LoneSingleKept", "[s]\nk='\n", "s", "k", "'"),
    Get("Quote_NotAtEndKept", "[s]\nk=\"a\" b\n", "s", "k", "\"a\" b"),
    Get("Quote_OuterPairOnly", "[s]\nk=\"a\"b\"\n", "s", "k", "a\"b"),
    SetReadingBack("Quote_SetWritesQuotesAsGiven", "[s]\nk=1\n", "s", "k", "'a b'", "[s]\nk='a b'\n",
                   "a b"),
    Set("Quote_SetLoneQuote", "[s]\nk=1\n", "s", "k", "\"", "[s]\nk=\"\n"),

    // An empty value is there; a missing key is not.
    Get("Empty_ValueIsEmptyString", "[s]\nk=\n", "s", "k", ""),
    Get("Empty_BlankValueIsEmptyString", "[s]\nk = \t\n", "s", "k", ""),
    Set("Empty_SetFillsIn", "[s]\nk=\n", "s", "k", "v", "[s]\nk=v\n"),
    Set("Empty_SetFillsInAfterBlanks", "[s]\nk = \n", "s", "k", "v", "[s]\nk = v\n"),
    Set("Empty_SetEmptyValue", "[s]\nk = old\n", "s", "k", "", "[s]\nk = \n"),
    Set("Empty_SetAddsEmptyValue", "[s]\n", "s", "k", "", "[s]\nk=\n"),

    // Lines end at LF, CRLF or a lone CR; new lines take the first line's end.
    Get("LineEnd_Crlf", "[s]\r\nk=v\r\n", "s", "k", "v"),
    Get("LineEnd_LoneCr", "[s]\rk=v\rj=w\r", "s", "j", "w"),
    Get("LineEnd_MixedLf", "[s]\r\na=1\nb=2\rc=3\r\n", "s", "b", "2"),
    Get("LineEnd_MixedCr", "[s]\r\na=1\nb=2\rc=3\r\n", "s", "c", "3"),
    Get("LineEnd_CrThenCrlf", "[s]\r\r\nk=v", "s", "k", "v"),
    Set("LineEnd_CrlfKeyAdded", "[s]\r\na=1\r\n", "s", "b", "2", "[s]\r\na=1\r\nb=2\r\n"),
    Set("LineEnd_FirstLineCrlfWins", "[s]\r\na=1\n", "s", "b", "2", "[s]\r\na=1\nb=2\r\n"),
    Set("LineEnd_FirstLineLfWins", "[s]\na=1\r\n", "s", "b", "2", "[s]\na=1\r\nb=2\n", "\r\n"),
    Set("LineEnd_FirstLineCrlfSectionAdded", "[s]\r\na=1\n", "t", "b", "2",
        "[s]\r\na=1\n[t]\r\nb=2\r\n"),
    Set("LineEnd_LoneCrKeyAdded", "[s]\ra=1\r", "s", "b", "2", "[s]\ra=1\rb=2\r"),
    Set("LineEnd_LoneCrSectionAdded", "[s]\ra=1\r", "t", "b", "2", "[s]\ra=1\r[t]\rb=2\r"),
    Set("LineEnd_ExistingKeyKeepsItsEnd", "[s]\na=1\r\nb=2\n", "s", "a", "9", "[s]\na=9\r\nb=2\n"),
    Set("LineEnd_MixedKeptByteForByte", "[s]\r\na=1\nb=2\rc=3\r\n", "s", "b", "9",
        "[s]\r\na=1\nb=9\rc=3\r\n"),
    Set("LineEnd_LoneCrBeforeBlankLfLineEndsCrlf", "[s]\ra=1\n\n[t]\r", "s", "k", "v",
        "[s]\ra=1\nk=v\r\n\n[t]\r"),
    Set("LineEnd_LoneCrAfterHeaderBeforeBlankLfLine", "[s]\r[t]\n\n", "t", "k", "v",
        "[s]\r[t]\nk=v\r\n\n"),
    Set("LineEnd_LoneCrBeforeNonBlankLineStaysCr", "[s]\ra=1\n;c\n", "s", "k", "v",
        "[s]\ra=1\nk=v\r;c\n"),
    Set("LineEnd_DefaultWhenTextHasNone", "[s]", "s", "k", "v", "[s]\r\nk=v\r\n", "\r\n"),

    // No line end at the end of the text.
    Set("NoEol_ExistingLastKeyKeepsNone", "[s]\nk=1", "s", "k", "2", "[s]\nk=2"),
    Set("NoEol_KeyAddedAfterLineEnd", "[s]\nk=1", "s", "j", "2", "[s]\nk=1\nj=2\n"),
    Set("NoEol_SectionAddedAfterLineEnd", "[s]\nk=1", "t", "j", "2", "[s]\nk=1\n[t]\nj=2\n"),
    Set("NoEol_SectionAddedAfterComment", "[s]\r\nk=1\r\n; end", "t", "j", "2",
        "[s]\r\nk=1\r\n; end\r\n[t]\r\nj=2\r\n"),
    Set("NoEol_HeaderOnly", "[s]", "s", "k", "v", "[s]\nk=v\n"),
    Set("NoEol_KeyAddedBeforeLastComment", "[s]\nk=1\n;c", "s", "j", "2", "[s]\nk=1\nj=2\n;c"),

    // A UTF-8 byte-order mark stays and is never part of a name.
    Get("Bom_SectionRightAfter", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"),
    Get("Bom_KeyRightAfterIsOrphan", "\xEF\xBB\xBFk=1\n[s]\n", "s", "k", kMissing),
    Get("Bom_ElsewhereIsNameBytes", "[s]\n\xEF\xBB\xBFk=1\n", "s", "k", kMissing),
    Get("Bom_ElsewhereFoundAsSpelt", "[s]\n\xEF\xBB\xBFk=1\n", "s", "\xEF\xBB\xBFk", "1"),
    Set("Bom_SetKeepsIt", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "2", "\xEF\xBB\xBF[s]\r\nk=2\r\n"),
    Set("Bom_KeyAdded", "\xEF\xBB\xBF[s]\nk=1\n", "s", "j", "2", "\xEF\xBB\xBF[s]\nk=1\nj=2\n"),
    Set("Bom_SectionAddedToHeaderOnly", "\xEF\xBB\xBF[s]", "t", "k", "v",
        "\xEF\xBB\xBF[s]\r\n[t]\r\nk=v\r\n", "\r\n"),
    Set("Bom_OnlyGetsNoBlankLine", "\xEF\xBB\xBF", "s", "k", "v", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "\r\n"),

    // Where a missing key goes: right after the section's last key line.
    Set("Place_SectionWithoutKeysAfterHeader", "[s]\n[t]\nk=1\n", "s", "a", "1",
        "[s]\na=1\n[t]\nk=1\n"),
    Set("Place_SectionWithOnlyCommentsAfterHeader", "[s]\n; c\n\n[t]\n", "s", "a", "1",
        "[s]\na=1\n; c\n\n[t]\n"),
    Set("Place_BeforeBlankLinesAndComments", "[s]\na=1\n\n; next\n\n[t]\n", "s", "b", "2",
        "[s]\na=1\nb=2\n\n; next\n\n[t]\n"),
    Set("Place_AfterLastKeyPastOtherLines", "[s]\na=1\njunk\n;c\nb=2\n;d\n", "s", "c", "3",
        "[s]\na=1\njunk\n;c\nb=2\nc=3\n;d\n"),
    Set("Place_AfterHeaderWithTrailingText", "[s] ; about s\n\n", "s", "a", "1",
        "[s] ; about s\na=1\n\n"),
    Set("Place_SectionAtEndAfterBlankLines", "[s]\na=1\n\n", "t", "k", "v", "[s]\na=1\n\n[t]\nk=v\n"),

    // An empty text.
    Set("EmptyText_CrlfDefault", "", "s", "k", "v", "[s]\r\nk=v\r\n", "\r\n"),
    Set("EmptyText_LfDefault", "", "s", "k", "v", "[s]\nk=v\n"),

    // Text is bytes: NUL and non-ASCII bytes are ordinary.
    Get("Bytes_NulInValue", "[s]\nk=a\0b\n"sv, "s", "k", "a\0b"sv),
    Get("Bytes_NulInNames", "[s\0t]\nk\0=1\n"sv, "s\0t"sv, "k\0"sv, "1"),
    Get("Bytes_NulNameDiffers", "[s\0t]\nk=1\n"sv, "s"sv, "k", kMissing),
    Get("Bytes_InvalidUtf8Value", "[s]\nk=\xFF\xFE\x80\n", "s", "k", "\xFF\xFE\x80"),
    Set("Bytes_NonAsciiKeptBySet", "[\xC3\x84]\n\xFF=\xFE\n\0=x\n"sv, "\xC3\x84", "\xFF", "\xC3\xA9",
        "[\xC3\x84]\n\xFF=\xC3\xA9\n\0=x\n"sv),
    Set("Bytes_NulInSetNamesAndValue", "[s]\n"sv, "a\0b"sv, "k\0"sv, "v\0"sv,
        "[s]\n[a\0b]\nk\0=v\0\n"sv),
};

// Turns a row into its test name; gtest calls it while it registers the tests, before any of them
// runs.
std::string CaseName(const ::testing::TestParamInfo<IniCase>& info) { return info.param.name; }

// `scan` fed `text` in pieces of `size` bytes (the last one shorter).
template <typename Scan>
Scan InPieces(Scan scan, std::string_view text, std::size_t size) {
  // substr cuts the last piece to what is left: 5 bytes in pieces of 2 arrive as 2, 2 and 1. An
  // empty text feeds nothing at all. size must not be 0, or the loop would never advance.
  for (std::size_t at = 0; at < text.size(); at += size) scan.Feed(text.substr(at, size));
  // Tells the scan that no more bytes will come. Until then a text that stops at "k=1" could still
  // go on with "2", and a CR at the end could still be the first half of a CRLF.
  scan.Finish();
  // The scan was taken by value and goes back with its result in it, so callers pass a fresh one
  // for each size and ask the returned one for its value, edit or names.
  return scan;
}

// The piece sizes worth trying on `text`: every one up to its length.
std::vector<std::size_t> PieceSizes(std::string_view text) {
  std::vector<std::size_t> sizes;
  // The lower bound of 1 gives the empty text one size too, so that it still goes through a scan
  // that gets only Finish. A text of n bytes is read n times, which suits short texts only; the
  // long-line test picks three sizes instead.
  for (std::size_t size = 1; size <= std::max<std::size_t>(text.size(), 1); ++size) sizes.push_back(size);
  return sizes;
}

// What IniSetValue gives, from a scan's edit.
std::string Applied(std::string_view text, const std::optional<IniEdit>& edit) {
  // No edit leaves the text as it is. The unset test must tell this from a real edit and checks
  // edit() itself before it calls here.
  if (!edit) return std::string(text);
  // Replaces the bytes from begin up to, not including, end; equal offsets make a pure insertion.
  // On "[s]\nk=1\n" an edit with begin 6, end 7 and insert "9" gives "[s]\nk=9\n". The offsets
  // count from the start of the whole text, however it was cut, and an end beyond the text would
  // make substr throw.
  return std::string(text.substr(0, edit->begin)) + edit->insert + std::string(text.substr(edit->end));
}

// Needs no set-up, since a row carries all its inputs and the functions under test take the text
// as an argument.
class IniTextTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniTextTest, Case) {
  const IniCase& c = GetParam();
  if (c.op == Op::Get) {
    const std::optional<std::string> got = IniGetValue(c.text, c.section, c.key);
    // The expected view becomes an owned string, the type that IniGetValue returns, and nullopt
    // stays nullopt.
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(*c.expected) : std::nullopt;
    EXPECT_EQ(got, expected);
    for (const std::size_t size : PieceSizes(c.text)) {
      // Adds the piece size to the message of a failure inside this pass of the loop; without it
      // one could not tell which cut broke the reading.
      SCOPED_TRACE("pieces of " + std::to_string(size));
      // The scan is built anew in each pass, so nothing carries over from one piece size to the
      // next.
      EXPECT_EQ(InPieces(IniValueScan(c.section, c.key), c.text, size).value(), expected);
    }
    // The checks below are for set rows and would fail on a get row whose expected value is
    // missing.
    return;
  }
  // ASSERT and not EXPECT: the test must stop here if there is no text, because the lines below
  // dereference the optional.
  ASSERT_TRUE(c.expected.has_value());
  // An empty refusal means accepted. This ties the table to the refusal table: what is set here
  // must be a section, key and value that a set allows.
  EXPECT_EQ(IniSetRefusal(c.section, c.key, c.value), "");
  const std::string set = IniSetValue(c.text, c.section, c.key, c.value, c.lineEnd);
  EXPECT_EQ(set, std::string(*c.expected));
  // Reads the result with the names as the row gives them, untrimmed and in their own case, so " s
  // " and "\tk" must find the line written as "[s]" and "k=v".
  EXPECT_EQ(IniGetValue(set, c.section, c.key), std::optional<std::string>(c.readBack));
  for (const std::size_t size : PieceSizes(c.text)) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    // The pieces are cut from the text before the set. The scan yields an edit and not a new text,
    // so the edit is applied here to compare it with what IniSetValue gives.
    const auto scan = InPieces(IniSetScan(c.section, c.key, c.value, c.lineEnd), c.text, size);
    EXPECT_EQ(Applied(c.text, scan.edit()), std::string(*c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniTextTest, ::testing::ValuesIn(kCases), CaseName);

// IniUnset(text, section, key) is `expected` (nullopt: nothing to remove).
struct UnsetCase {
  const char* name;
  std::string_view text;
  std::string_view section;
  // Nullopt removes the section itself, from its header up to the next closed header, with the
  // comments and blank lines between. A name removes one key line.
  std::optional<std::string_view> key;
  // Nullopt says that nothing matched, which is a different answer from a text that comes back
  // unchanged.
  std::optional<std::string_view> expected;
};

void PrintTo(const UnsetCase& c, std::ostream* out) { *out << c.name; }

// A removal takes the line together with its own end and leaves the end before it: "[S]\na=1\nk=2"
// becomes "[S]\na=1\n". The first matching section alone is searched, so k in a later [s] is
// reported missing and not removed. An unclosed header such as "[T" ends no section: removing S
// from "[S]\n[T\nk=1\n[U]\n" takes three lines and leaves "[U]\n".
const UnsetCase kUnsetCases[] = {
    {"Key_LineAndItsEndGo", "[S]\r\na=1\r\nk=2\r\nb=3\r\n", "S", "k"sv, "[S]\r\na=1\r\nb=3\r\n"},
    {"Key_AnyCaseTrimmedNames", "[ Net ]\n  TIMEOUT = 5\n", " net", "timeout "sv, "[ Net ]\n"},
    {"Key_OnlyTheFirstOfDuplicates", "[S]\nk=1\nk=2\n", "S", "k"sv, "[S]\nk=2\n"},
    {"Key_OnlyInTheFirstMatchingSection", "[S]\na=1\n[s]\nk=2\n", "S", "k"sv, kMissing},
    {"Key_LastLineWithoutEnd", "[S]\na=1\nk=2", "S", "k"sv, "[S]\na=1\n"},
    {"Key_LoneCrLines", "[S]\rk=1\rb=2\r", "S", "k"sv, "[S]\rb=2\r"},
    {"Key_CommentIsNoKey", "[S]\n;k=1\n", "S", "k"sv, kMissing},
    {"Key_BeforeAnySectionIsNotFound", "k=1\n[S]\n", "S", "k"sv, kMissing},
    {"Key_MissingSection", "[T]\nk=1\n", "S", "k"sv, kMissing},
    {"Key_OfTheEmptySection", "k=0\n[]\nk=1\n", "", "k"sv, "k=0\n[]\n"},
    {"Section_TheEmptyOne", "k=0\n[]\nk=1\n[T]\n", " ", std::nullopt, "k=0\n[T]\n"},
    {"Section_UpToTheNextHeader", "; top\n[S]\nk=1\n; note\n\n[T]\nj=2\n", "s", std::nullopt,
     "; top\n[T]\nj=2\n"},
    {"Section_LastRunsToTheEnd", "[T]\nj=2\n[S]\nk=1", "S", std::nullopt, "[T]\nj=2\n"},
    {"Section_OnlyTheFirstOfDuplicates", "[S]\nk=1\n[s]\nk=2\n", "S", std::nullopt, "[s]\nk=2\n"},
    {"Section_UnclosedHeaderDoesNotEndIt", "[S]\n[T\nk=1\n[U]\n", "S", std::nullopt, "[U]\n"},
    {"Section_ByteOrderMarkStays", "\xEF\xBB\xBF[S]\nk=1\n", "S", std::nullopt, "\xEF\xBB\xBF"},
    {"Section_Missing", "[T]\n", "S", std::nullopt, kMissing},
};

// One fixture serves both kinds of removal, as an optional key is all that sets them apart.
class IniUnsetTest : public ::testing::TestWithParam<UnsetCase> {};

TEST_P(IniUnsetTest, Case) {
  const UnsetCase& c = GetParam();
  const std::optional<std::string> expected =
      c.expected ? std::optional<std::string>(*c.expected) : std::nullopt;
  // The comparison is between optionals, so a missing key fails the row if an unchanged text is
  // returned for it.
  EXPECT_EQ(IniUnset(c.text, c.section, c.key), expected);
  for (const std::size_t size : PieceSizes(c.text)) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    const auto scan = InPieces(IniUnsetScan(c.section, c.key), c.text, size);
    // A scan without an edit has to become nullopt here. Applied alone would return a copy of the
    // text, and a row that expects kMissing would then fail.
    EXPECT_EQ(scan.edit() ? std::optional<std::string>(Applied(c.text, scan.edit())) : std::nullopt, expected);
  }
}

std::string UnsetName(const ::testing::TestParamInfo<UnsetCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, IniUnsetTest, ::testing::ValuesIn(kUnsetCases), UnsetName);

// What IniSetRefusal says about a section, key and value.
struct RefusalCase {
  const char* name;
  std::string_view section;
  std::string_view key;
  std::string_view value;
  // Only whether the set is refused; the wording of the reasons is checked in IniRefusalMessage.
  bool refused;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// A name is refused when the line written for it would read back as something else. Key "a=b" with
// value v would be written "a=b=v" and read as key a with value b=v; section "a]b" would be
// written "[a]b]" and read as section a; a leading ';' would make the key line a comment. Blanks
// are skipped before the first character is judged. A value runs to the end of its line, so CR and
// LF alone are barred from it. A blank section is accepted, as "[]" is a section, but a blank key
// is not.
const RefusalCase kRefusals[] = {
    {"Value_Cr", "s", "k", "a\rb", true},
    {"Value_Lf", "s", "k", "a\nb", true},
    {"Value_Crlf", "s", "k", "a\r\n", true},
    {"Section_CloseBracket", "a]b", "k", "v", true},
    {"Section_Equals", "a=b", "k", "v", true},
    {"Section_Cr", "a\rb", "k", "v", true},
    {"Section_Lf", "a\nb", "k", "v", true},
    {"Section_TrailingLf", "a\n", "k", "v", true},
    {"Section_LeadingSemicolon", ";a", "k", "v", true},
    {"Section_LeadingSemicolonAfterBlanks", " \t;a", "k", "v", true},
    {"Section_LeadingBracket", "[a", "k", "v", true},
    {"Section_LeadingBracketAfterBlanks", " [a", "k", "v", true},
    {"Accepted_SectionEmpty", "", "k", "v", false},
    {"Accepted_SectionBlank", " \t ", "k", "v", false},
    {"Key_CloseBracket", "s", "a]b", "v", true},
    {"Key_Equals", "s", "a=b", "v", true},
    {"Key_Cr", "s", "a\rb", "v", true},
    {"Key_Lf", "s", "a\nb", "v", true},
    {"Key_LeadingSemicolon", "s", ";a", "v", true},
    {"Key_LeadingSemicolonAfterBlanks", "s", "\t;a", "v", true},
    {"Key_LeadingBracket", "s", "[a", "v", true},
    {"Key_LeadingBracketAfterBlanks", "s", " [a", "v", true},
    {"Key_Empty", "s", "", "v", true},
    {"Key_Blank", "s", "  ", "v", true},
    {"Accepted_Plain", "s", "k", "v", false},
    {"Accepted_EmptyValue", "s", "k", "", false},
    {"Accepted_ValueWithStructureCharacters", "s", "k", "[a]=b;c", false},
    {"Accepted_ValueWithQuotesAndBlanks", "s", "k", " \"a\" ", false},
    {"Accepted_InnerSemicolonAndBracket", "a;b[c", "x;y[z", "v", false},
    {"Accepted_NamesWithInnerBlanks", " a b ", "\tc d\t", "v", false},
    {"Accepted_NonAsciiAndNul", "\xC3\x84\xFF", "k\0"sv, "\0\xFE"sv, false},
};

std::string RefusalName(const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; }

class IniRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(IniRefusalTest, Case) {
  const RefusalCase& c = GetParam();
  const std::string refusal = IniSetRefusal(c.section, c.key, c.value);
  // The row fixes only whether a reason is given, so a message can be reworded without a change to
  // this table.
  if (c.refused) {
    EXPECT_NE(refusal, "");
  } else {
    EXPECT_EQ(refusal, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRefusalTest, ::testing::ValuesIn(kRefusals), RefusalName);

// The reasons name what is wrong, for the command line's message.
TEST(IniRefusalMessage, NamesTheCulprit) {
  EXPECT_EQ(IniSetRefusal("s", "k", "a\nb"), "a value cannot hold a line feed");
  EXPECT_EQ(IniSetRefusal("s", "k", "a\rb"), "a value cannot hold a carriage return");
  // The messages say whether the section or the key is at fault and quote the character, so these
  // texts must change together with those in IniSetRefusal.
  EXPECT_EQ(IniSetRefusal("a=b", "k", "v"), "a section name cannot hold '='");
  EXPECT_EQ(IniSetRefusal("s", "a]", "v"), "a key name cannot hold ']'");
  // The blank before ';' does not hide it: the name is judged as it will be written, trimmed.
  EXPECT_EQ(IniSetRefusal("s", " ;k", "v"), "a key name cannot start with ';'");
  // A single blank trims to nothing, so it is reported as an empty name.
  EXPECT_EQ(IniSetRefusal("s", " ", "v"), "a key name cannot be empty");
}

using Names = std::vector<std::string>;

// IniSectionNames and IniKeyNames of `text`, once every piece size has been
// seen to read the same.
Names SectionNames(std::string_view text) {
  // The reading of the whole text is the reference for the cut ones; the calling test then
  // compares it with the names it expects.
  const Names whole = IniSectionNames(text);
  for (const std::size_t size : PieceSizes(text))
    EXPECT_EQ(InPieces(IniSectionNamesScan(), text, size).names(), whole) << "pieces of " << size;
  // Returned even if a piece size disagreed. The check above has to be an EXPECT, since gtest's
  // ASSERT macros return without a value and do not compile in a function that returns one.
  return whole;
}

// Keeps the optional of IniKeyNames, so the tests can tell a section without keys, an empty list,
// from a section that is not there, nullopt.
std::optional<Names> KeyNames(std::string_view text, std::string_view section) {
  const std::optional<Names> whole = IniKeyNames(text, section);
  for (const std::size_t size : PieceSizes(text))
    EXPECT_EQ(InPieces(IniKeyNamesScan(section), text, size).names(), whole) << "pieces of " << size;
  return whole;
}

TEST(IniSectionNames, InOrderOfFirstAppearance) {
  // The order is that of the text, not of the alphabet: b stays ahead of a.
  EXPECT_EQ(SectionNames("[b]\nk=1\n[a]\n[c]\n"), (Names{"b", "a", "c"}));
}

TEST(IniSectionNames, DuplicatesOnceAsFirstSpelt) {
  // [B] and the second [b] match the first [b], and [a] matches [A], so two names remain, each
  // spelt as it first came.
  EXPECT_EQ(SectionNames("[b]\n[A]\n[B]\n[a]\n[b]\n"), (Names{"b", "A"}));
}

TEST(IniSectionNames, TrimmedAndWithoutByteOrderMark) {
  // The blank and the tab inside the brackets go, but the blank within "t u" stays; the indent
  // before the header and the text after it do not count.
  EXPECT_EQ(SectionNames("\xEF\xBB\xBF[ s\t]\r\n  [t u] tail\r\n"), (Names{"s", "t u"}));
}

TEST(IniSectionNames, CommentsUnclosedHeadersAndKeysAreNoSections) {
  // "k=[c]" is a key line because the line does not start with '[', so a bracket in a value opens
  // no section.
  EXPECT_EQ(SectionNames(";[a]\n[b\nk=[c]\n[d]\n"), (Names{"d"}));
}

TEST(IniSectionNames, NoneInEmptyOrSectionlessText) {
  // With no bytes to feed, the piecewise check here consists of Finish alone.
  EXPECT_EQ(SectionNames(""), Names{});
  // The mark is three bytes, so pieces of 1 and 2 cut it in the middle; a mark in parts must not
  // turn into a name either.
  EXPECT_EQ(SectionNames("\xEF\xBB\xBF"), Names{});
  EXPECT_EQ(SectionNames("k=v\n"), Names{});
}

TEST(IniKeyNames, InOrderDuplicatesOnceAsFirstSpelt) {
  // B=3 matches b and adds nothing, and the blanks around c are trimmed.
  EXPECT_EQ(KeyNames("[s]\nb=1\na=2\nB=3\n c =4\n", "s"), (Names{"b", "a", "c"}));
}

TEST(IniKeyNames, OnlyTheFirstMatchingSection) {
  // The query [S] matches [s] at the top, and the list ends at [t]; the keys of the later [S] are
  // not joined to it.
  EXPECT_EQ(KeyNames("[s]\na=1\n[t]\nc=1\n[S]\nb=2\n", "S"), (Names{"a"}));
}

TEST(IniKeyNames, OnlyKeyLinesOfTheSection) {
  // o=1 stands above the header, ";c=1" is a comment and "junk" has no '='. The unclosed "[x" does
  // not end the section, so k after it still belongs to s, and its name stops at the first '='.
  EXPECT_EQ(KeyNames("o=1\n[s]\n;c=1\njunk\n[x\nk=a=b\n", "s"), (Names{"k"}));
}

TEST(IniKeyNames, SectionWithoutKeysIsEmptyNotMissing) {
  // The section ends at [t], so k is not taken for a key of s.
  EXPECT_EQ(KeyNames("[s]\n; nothing\n[t]\nk=1\n", "s"), std::optional<Names>(Names{}));
}

TEST(IniKeyNames, MissingSectionIsNullopt) {
  // Section s and its key are there, but the answer is about t.
  EXPECT_EQ(KeyNames("k=1\n[s]\nk=1\n", "t"), std::nullopt);
  EXPECT_EQ(KeyNames("", "s"), std::nullopt);
}

// The longest line: a line of kIniLongestLine bytes (its line end and a
// byte-order mark not counted) reads; one byte more stops the scan at that
// line, by its number, however the pieces cut it. Each text is read whole, in
// pieces of 4 KiB and in pieces that cut the long line near its end.
struct LongLineCase {
  const char* name;
  // Owned and not a view: the texts are joined at run time, and a view of such a temporary would
  // dangle once the row was built.
  std::string text;
  // Lines are counted from 1.
  std::optional<std::uint64_t> overlong;  // nullopt: read, and k is "v"
};

// The parentheses matter: with braces the two arguments would be taken as a list of two
// characters.
std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

const LongLineCase kLongLineCases[] = {
    {"longest_value_line_reads", "[s]\nk=v\nx=" + Repeated('x', kIniLongestLine - 2) + "\n", std::nullopt},
    {"longest_last_line_without_end_reads", "[s]\nk=v\n" + Repeated(';', kIniLongestLine), std::nullopt},
    {"mark_is_not_counted", "\xEF\xBB\xBF" + Repeated(';', kIniLongestLine) + "\r\n[s]\nk=v\n", std::nullopt},
    {"line_end_is_not_counted", "[s]\nk=v\n" + Repeated(';', kIniLongestLine) + "\r\n", std::nullopt},
    {"one_byte_more_is_refused", "[s]\nk=v\nx=" + Repeated('x', kIniLongestLine - 1) + "\n", 3},
    {"last_line_without_end_is_refused", "[s]\nk=v\n" + Repeated(';', kIniLongestLine + 1), 3},
    {"first_line_is_refused", Repeated('[', kIniLongestLine + 1) + "\n[s]\nk=v\n", 1},
    {"CR_LF_and_lone_CR_count_one_line_each", "[s]\r\nk=v\r\r\n" + Repeated(' ', kIniLongestLine + 1), 4},
    {"a_line_of_many_pieces_is_refused", "[s]\nk=v\n" + Repeated('=', 3 * kIniLongestLine) + "\nj=1\n", 3},
    {"nothing_after_it_is_read", "[t]\n" + Repeated(' ', kIniLongestLine + 1) + "\n[s]\nk=v\n", 2},
};

class IniLongLineTest : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(IniLongLineTest, Case) {
  const LongLineCase& c = GetParam();
  // Three sizes, because trying every size on texts this long would take far too many passes.
  // Where "[s]\nk=v\n" comes first, its 8 bytes put the last size's first cut 11 bytes before the
  // limit. The list needs one common type, hence std::size_t{4096}.
  for (const std::size_t size : {c.text.size(), std::size_t{4096}, kIniLongestLine - 3}) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    const auto scan = InPieces(IniValueScan("s", "k"), c.text, size);
    // Compares optionals, so a line that fits but is reported, and a long line reported under the
    // wrong number, both fail.
    EXPECT_EQ(scan.overlongLine(), c.overlong);
    // The value is checked only where the whole text was read; for a refused text this test says
    // nothing about what value() holds.
    if (!c.overlong) {
      EXPECT_EQ(scan.value(), std::optional<std::string>("v"));
    }
    // The length scan is given no section or key, and it must stop at the same line as the value
    // scan.
    EXPECT_EQ(InPieces(IniLineLengthScan(), c.text, size).overlongLine(), c.overlong);
  }
}

// The name is a const char pointer, and the explicit std::string makes the lambda return an owned
// string.
INSTANTIATE_TEST_SUITE_P(Cases, IniLongLineTest, ::testing::ValuesIn(kLongLineCases),
                         [](const ::testing::TestParamInfo<LongLineCase>& param) { return std::string(param.param.name); });

}  // namespace
