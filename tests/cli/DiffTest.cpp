// diff as users run it, on every system: settings compared across forms and
// spellings, the JSON form read back by a JSON parser, the unified diff of
// the texts, and the exit statuses of diff and cmp (0 same, 1 different, 2
// trouble with nothing printed), and values that must show apart in each form.
// What reaches a terminal is in DiffPosixTest.cpp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DiffValueCases.h"
#include "ProgramRunner.h"
#include "TempDir.h"

namespace {


// A: encoded. B: plain, with sections and keys spelt otherwise, comments,
// spacing and quotes that change no setting, and every kind of difference.
const std::string kTextA =
    "[Network]\n"
    "Timeout=5\n"
    "Name=\"board\"\n"
    "Retries=3\n"
    "[Debug]\n"
    "Trace=1\n"
    "Dump=0\n"
    "[Network]\n"
    "Late=ignored by get, as by diff\n";
const std::string kTextB =
    "; edited\r\n"
    "[NETWORK]\r\n"
    "  timeout = 30\r\n"
    "name=board\r\n"
    "Proxy=none\r\n"
    "[Log]\r\n"
    "Level=info\r\n";

RunResult Diff(std::vector<std::string> args) {
  args.insert(args.begin(), {"diff", "--key", kKeyText});
  return RunCfgcodec(args);
}


struct Files {
  TempDir dir;
  std::string a = dir.file("a.cfg");
  std::string b = dir.file("b.ini");
  Files(const std::string& a_text, const std::string& b_text) {
    WriteBytes(a, LibraryEncode(ToBytes(a_text), kKey));
    WriteBytes(b, ToBytes(b_text));
  }
};

TEST(CliDiff, OneLinePerSettingInAsOrderThenWhatOnlyBHas) {
  Files files(kTextA, kTextB);
  const RunResult r = Diff({files.a, files.b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Text(r.out),
            "~[Network] Timeout: 5 -> 30\n"
            "-[Network] Retries=3\n"
            "+[Network] Proxy=none\n"
            "-[Debug] Trace=1\n"
            "-[Debug] Dump=0\n"
            "+[Log] Level=info\n");
}

TEST(CliDiff, TheSameSettingsAreStatusZeroWhateverTheTextAndForm) {
  Files files(kTextA, "[network]\nname = 'board'\nretries=3\ntimeout=5\n[DEBUG]\ndump=0\ntrace=1\n");
  const RunResult same = Diff({files.a, files.b});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Text(same.out), "");
  // The texts do differ, and --text says so.
  const RunResult text = Diff({"--text", files.a, files.b});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(Text(text.out).find("+++ "), std::string::npos);
  const RunResult itself = Diff({"--text", files.a, files.a});
  EXPECT_EQ(itself.status, 0) << itself.err;
  EXPECT_EQ(Text(itself.out), "");
}

TEST(CliDiff, JsonGivesOneObjectPerDifference) {
  Files files(kTextA, kTextB);
  const RunResult r = Diff({"--json", files.a, files.b});
  EXPECT_EQ(r.status, 1) << r.err;
  std::vector<nlohmann::json> lines;
  for (const std::string& line : Lines(Text(r.out))) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 6u) << Text(r.out);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"op":"change","section":"Network","key":"Timeout","old":"5","new":"30"})"));
  EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"op":"remove","section":"Network","key":"Retries","old":"3","new":null})"));
  EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"op":"add","section":"Network","key":"Proxy","old":null,"new":"none"})"));
  EXPECT_EQ(lines[5], nlohmann::json::parse(R"({"op":"add","section":"Log","key":"Level","old":null,"new":"info"})"));
}

TEST(CliDiff, TextGivesAUnifiedDiffOfTheDecodedTexts) {
  Files files("[S]\na=1\nb=2\n", "[S]\na=1\nb=3\n");
  const RunResult r = Diff({"--text", files.a, files.b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Text(r.out), "--- " + files.a + "\n+++ " + files.b + "\n@@ -1,3 +1,3 @@\n [S]\n a=1\n-b=2\n+b=3\n");
}

// Trouble is status 2 and prints nothing, even when the other file is fine:
// a damaged file is known only at its end.
TEST(CliDiff, TroubleIsStatusTwoWithNothingPrinted) {
  Files files(kTextA, kTextB);
  Bytes damaged = LibraryEncode(ToBytes(kTextA), kKey);
  damaged.back() ^= 0x01;
  const std::string damagedPath = files.dir.file("damaged.cfg");
  WriteBytes(damagedPath, damaged);
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"damaged A", {damagedPath, files.b}, "damaged.cfg"},
      {"damaged B", {files.a, damagedPath}, "damaged.cfg"},
      {"missing", {files.a, files.dir.file("missing.cfg")}, "missing.cfg"},
      {"damaged with --text", {"--text", damagedPath, files.a}, "damaged.cfg"},
      {"both standard input", {"-", "-"}, "standard input"},
      {"one file", {files.a}, "required"},
      {"--text and --json", {"--text", "--json", files.a, files.b}, "excludes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Diff(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Text(r.out), "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// What a JSON encoder shows for text that is not UTF-8: U+FFFD for each bad
// byte (every case's bad bytes stand alone).
// A name or value of the cases as diff reads it from a file: its high bytes,
// when the text is not UTF-8 (the cases --text shows otherwise), in
// Windows-1252 (Latin-1 for these).
std::string AsRead(const DiffValueCase& c, const std::string& text) {
  if (c.shownTextEntry.empty()) return text;
  std::string read;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      read += ch;
    } else {
      read += static_cast<char>(0xC0 | (byte >> 6));
      read += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return read;
}

std::string Replaced(const std::string& text, const std::string& hex) {
  if (hex.empty()) return text;
  std::string replaced;
  for (const char c : text) replaced += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\uFFFD";
  return replaced;
}

// Each value shows as its own escaped text, a backslash doubled, so that none
// reads as another; --json gives the bytes of what is not UTF-8 in hex, and
// --text to a pipe is the texts' bytes as they are (a patch).
TEST(CliDiff, ValuesShowApartInEveryForm) {
  for (const DiffValueCase& c : DiffValueCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string a = dir.file("a.ini"), b = dir.file("b.ini");
    WriteBytes(a, ToBytes(DiffValueTextA(c)));
    WriteBytes(b, ToBytes(DiffValueTextB(c)));

    const RunResult settings = Diff({a, b});
    EXPECT_EQ(settings.status, 1) << settings.err;
    EXPECT_EQ(Text(settings.out), "+[" + c.shownSection + "] " + c.shownEntry + "\n");

    const RunResult json = Diff({"--json", a, b});
    EXPECT_EQ(json.status, 1) << json.err;
    const std::vector<std::string> lines = Lines(Text(json.out));
    ASSERT_EQ(lines.size(), 1u) << Text(json.out);
    nlohmann::json expected = {{"op", "add"},
                               {"section", Replaced(AsRead(c, c.section), c.sectionHex)},
                               {"key", Replaced(AsRead(c, c.key), c.keyHex)},
                               {"old", nullptr},
                               {"new", Replaced(AsRead(c, c.value), c.newHex)}};
    if (!c.sectionHex.empty()) expected["section_hex"] = c.sectionHex;
    if (!c.keyHex.empty()) expected["key_hex"] = c.keyHex;
    if (!c.newHex.empty()) expected["new_hex"] = c.newHex;
    EXPECT_EQ(nlohmann::json::parse(lines[0]), expected) << lines[0];

    const RunResult text = Diff({"--text", a, b});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(Text(text.out), "--- " + a + "\n+++ " + b + "\n@@ -1 +1,2 @@\n" + " " + DiffValueTextA(c) + "+" +
                                  c.key + "=" + c.value + "\n");
  }
}

// In the settings and JSON forms an old value that is not UTF-8 has its hex
// too, and two such values that differ show different.
// A file that is not UTF-8 is read in the code page; standard input, which
// cannot be read again, keeps its bytes, and --json gives them in hex.
TEST(CliDiff, ValuesThatAreNotUtf8AreReadInTheCodePageOrShownInHex) {
  Files files("[S]\nk=v\xFF\n", "");
  RunOptions piped;
  piped.input = ToBytes("[S]\nk=v\xFE\n");
  std::vector<std::string> args = {"diff", "--key", kKeyText, files.a, "-"};
  const RunResult settings = RunCfgcodec(args, piped);
  EXPECT_EQ(settings.status, 1) << settings.err;
  EXPECT_EQ(Text(settings.out), "~[S] k: v\xC3\xBF -> v\\xFE\n");
  args.insert(args.begin() + 1, "--json");
  const RunResult json = RunCfgcodec(args, piped);
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_EQ(nlohmann::json::parse(Text(json.out)),
            nlohmann::json::parse(R"({"op":"change","section":"S","key":"k","old":"v\u00FF",)"
                                  R"("new":"v\uFFFD","new_hex":"76fe"})"));
  // Read in another code page, the same byte is another letter.
  args.erase(args.begin() + 1);
  args.insert(args.begin() + 1, {"--code-page", "1251"});
  EXPECT_EQ(Text(RunCfgcodec(args, piped).out), "~[S] k: v\xD1\x8F -> v\\xFE\n");
}

}  // namespace
