// Conflict marker lines: a table of lines that are markers and lines that
// only look close, then texts read whole and in pieces of every size, as a
// decoded file arrives chunk by chunk, with a marker or a line end cut
// between two pieces.
#include <gtest/gtest.h>

#include <string_view>

#include "cfgcodec/ini/IniConflict.h"

using namespace cfgcodec;
using namespace std::string_view_literals;

namespace {

struct MarkerCase {
  std::string_view line;
  bool marker;
};

const MarkerCase kMarkerCases[] = {
    {"<<<<<<< HEAD"sv, true},
    {"<<<<<<<"sv, true},
    {"|||||||  base"sv, true},
    {"|||||||"sv, true},
    {"======="sv, true},
    {"=======x"sv, true},
    {">>>>>>> theirs"sv, true},
    {">>>>>>>"sv, true},
    {"<<<<<<<<"sv, false},     // an eighth '<': not git's
    {"<<<<<<<x"sv, false},
    {">>>>>>>\tb"sv, false},
    {"<<<<<<"sv, false},       // six
    {" <<<<<<< HEAD"sv, false}, // not at the line's start
    {"<<<<<<=  "sv, false},
    {"key=<<<<<<< x"sv, false},
    {""sv, false},
};

TEST(IniConflict, MarkerLinesAsGitWritesThem) {
  for (const MarkerCase& c : kMarkerCases)
    EXPECT_EQ(IsConflictMarkerLine(c.line), c.marker) << '"' << c.line << '"';
}

struct TextCase {
  const char* name;
  std::string_view text;
  bool conflict;
};

const TextCase kTextCases[] = {
    {"clean", "[Network]\nTimeout=30\n"sv, false},
    {"merged with LF", "[Network]\n<<<<<<< ours\nTimeout=30\n=======\nTimeout=45\n>>>>>>> theirs\n"sv, true},
    {"merged with CRLF", "[Network]\r\n<<<<<<< ours\r\nTimeout=30\r\n"sv, true},
    {"separator alone, lone CR ends", "[A]\rk=1\r=======\r"sv, true},
    {"last line without a line end", "[A]\nk=1\n>>>>>>>"sv, true},
    {"marker split over CRLF", "[A]\r\n<<<<<<<\r\n"sv, true},
    {"near miss on a long line", "[A]\n<<<<<<<<<<<<<<<<<<<<<<<< not one\n"sv, false},
    {"markers inside a value", "[A]\nk=<<<<<<< x\nj=>>>>>>> y\n"sv, false},
    {"empty", ""sv, false},
};

bool WatchInPieces(std::string_view text, std::size_t pieceSize) {
  ConflictMarkerWatch watch;
  for (std::size_t at = 0; at < text.size(); at += pieceSize) watch.Feed(text.substr(at, pieceSize));
  watch.Finish();
  return watch.found();
}

TEST(IniConflict, TextsReadWholeAndInPiecesOfEverySize) {
  for (const TextCase& c : kTextCases) {
    for (std::size_t size = 1; size <= c.text.size() + 1; ++size)
      EXPECT_EQ(WatchInPieces(c.text, size), c.conflict) << c.name << ", pieces of " << size;
  }
}

}  // namespace
