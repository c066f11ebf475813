// get, set, unset and diff on files whose INI text is not UTF-8, as users
// run them: UTF-16 in either byte order with its mark, plain or encoded, is
// read as text and answered in UTF-8, and written back in its own encoding
// with every other byte kept; UTF-16 that is not sound is refused and left
// as it was. show and edit keep giving the bytes as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "PayloadPump.h"
#include "cfgcodec/platform/Text.h"

using namespace cfgcodec;
using namespace std::string_literals;

namespace {



// The key option goes in right after the command word, so {"get", file} runs as get --key kKeyText
// file. The list must already hold the command, because begin() + 1 is past the end of an empty
// one. It is taken by value, so a caller's own list stays as it was.
RunResult RunKeyed(std::vector<std::string> args) {
  args.insert(args.begin() + 1, {"--key", kKeyText});
  return RunCfgcodec(args);
}

struct Utf16Case {
  const char* name;
  bool littleEndian;
  bool encoded;
};

constexpr Utf16Case kCases[] = {
    {"UTF-16LE, plain", true, false},
    {"UTF-16BE, plain", false, false},
    {"UTF-16LE, encoded", true, true},
    {"UTF-16BE, encoded", false, true},
};

// `utf8` in UTF-16 of the case's byte order, after its mark.
std::string Utf16(const std::string& utf8, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  const std::u16string units = platform::Utf8ToUtf16Lossy(utf8);
  for (const char16_t unit : units) {
    // A unit is split into its two bytes, and the byte order only decides which goes first: U+03A9
    // gives A9 03 in little-endian and 03 A9 in big-endian. A character above U+FFFF arrives as
    // two units, which keep their order while the bytes inside each follow the file's.
    const auto low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes.push_back(littleEndian ? low : high);
    bytes.push_back(littleEndian ? high : low);
  }
  return bytes;
}

// Both forms start from the same bytes, so one expected text serves the plain and the encoded
// cases alike.
Bytes Stored(const std::string& bytes, bool encoded) {
  return encoded ? LibraryEncode(ToBytes(bytes), kKey) : ToBytes(bytes);
}

// The file's text as show gives it, and whether it kept its form.
std::string Plain(const std::string& path, bool encoded) {
  // check answers by exit status, 0 for an encoded file and 1 for a plain one, and is run without
  // the key. A command that wrote the right text in the wrong form fails here, and the text is
  // still fetched afterwards.
  EXPECT_EQ(RunCfgcodec({"check", path}).status, encoded ? 0 : 1);
  return Text(RunKeyed({"show", path}).out);
}

// "Réseau", "Café" and "Ω" in UTF-8, as they are typed.
const std::string kAccentedSettings = "; r\xC3\xA9glages\r\n[R\xC3\xA9seau]\r\nNom = Caf\xC3\xA9\r\n\r\n[S]\r\nk=\xCE\xA9\r\n";

TEST(CliUtf16, GetReadsNamesAndValuesAndAnswersInUtf8) {
  for (const Utf16Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.file("u16.ini");
    WriteBytes(file, Stored(Utf16(kAccentedSettings, c.littleEndian), c.encoded));
    // The section and key are asked for in another ASCII case than the file's, Réseau and Nom, so
    // this passes only if names match regardless of case after conversion from UTF-16.
    const RunResult value = RunKeyed({"get", file, "r\xC3\xA9seau", "NOM"});
    EXPECT_EQ(value.status, 0) << value.err;
    EXPECT_EQ(Text(value.out), "Caf\xC3\xA9\n");
    const RunResult sections = RunKeyed({"get", file});
    EXPECT_EQ(sections.status, 0) << sections.err;
    EXPECT_EQ(Text(sections.out), "R\xC3\xA9seau\nS\n");
    const RunResult keys = RunKeyed({"get", file, "S"});
    EXPECT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(Text(keys.out), "k\n");
    // A key that is absent gives status 1 and prints nothing, not even an empty line, so a script
    // can tell it from an empty value.
    const RunResult missing = RunKeyed({"get", file, "S", "absent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(Text(missing.out), "");
  }
}

TEST(CliUtf16, SetAndUnsetWriteTheFileBackInItsEncodingAndForm) {
  struct Change {
    const char* name;
    std::vector<std::string> args;  // after the file's name
    std::string after;              // the text then, in UTF-8
  };
  // The expected texts pin the layout as well. A new key lands on the line after its section's
  // last one, a new section gets no blank line before it, and removing a section takes its
  // trailing blank line but leaves the comment above its header. The value F0 9F 98 80 is U+1F600,
  // which needs the surrogate pair D83D DE00 in the file.
  const std::vector<Change> changes = {
      {"a value in place", {"set", "R\xC3\xA9seau", "Nom", "Th\xC3\xA9"},
       "; r\xC3\xA9glages\r\n[R\xC3\xA9seau]\r\nNom = Th\xC3\xA9\r\n\r\n[S]\r\nk=\xCE\xA9\r\n"},
      {"a new key after the section's last", {"set", "S", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"},
       kAccentedSettings + "\xE2\x82\xAC=\xF0\x9F\x98\x80\r\n"},
      {"a new section at the end", {"set", "New", "k", "v"}, kAccentedSettings + "[New]\r\nk=v\r\n"},
      {"a key removed", {"unset", "S", "k"}, "; r\xC3\xA9glages\r\n[R\xC3\xA9seau]\r\nNom = Caf\xC3\xA9\r\n\r\n[S]\r\n"},
      {"a section removed", {"unset", "r\xC3\xA9seau"}, "; r\xC3\xA9glages\r\n[S]\r\nk=\xCE\xA9\r\n"},
  };
  for (const Utf16Case& c : kCases) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(c.name) + ": " + change.name);
      TempDir dir;
      const std::string file = dir.file("u16.ini");
      WriteBytes(file, Stored(Utf16(kAccentedSettings, c.littleEndian), c.encoded));
      // The file's name belongs between the command and its operands: {"unset", "S", "k"} becomes
      // unset, file, S, k before RunKeyed adds the key.
      std::vector<std::string> args = {change.args[0], file};
      args.insert(args.end(), change.args.begin() + 1, change.args.end());
      const RunResult r = RunKeyed(args);
      EXPECT_EQ(r.status, 0) << r.err;
      // The expected side includes the mark, so a lost mark, a swapped byte order or a changed
      // neighbouring line all fail this one comparison.
      EXPECT_EQ(Plain(file, c.encoded), Utf16(change.after, c.littleEndian));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"u16.ini"});
    }
  }
}

TEST(CliUtf16, NewLinesTakeTheFilesOwnLineEnd) {
  TempDir dir;
  const std::string file = dir.file("u16.ini");
  // The text has LF ends and no end after its last line. The set must therefore finish k=v with an
  // LF before adding k2=w, or the two settings would run together.
  WriteBytes(file, ToBytes(Utf16("[S]\nk=v", true)));
  const RunResult r = RunKeyed({"set", file, "S", "k2", "w"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Text(ReadBytes(file)), Utf16("[S]\nk=v\nk2=w\n", true));
}

TEST(CliUtf16, DiffComparesTheSettingsAndTheTextInUtf8) {
  TempDir dir;
  const std::string a = dir.file("a.ini"), b = dir.file("b.ini"), c = dir.file("c.ini");
  WriteBytes(a, ToBytes(Utf16(kAccentedSettings, true)));
  WriteBytes(b, ToBytes(kAccentedSettings));
  WriteBytes(c, Stored(Utf16("[S]\r\nk=\xCE\xA9!\r\n", false), true));
  // The two files share hardly a byte pattern, one being UTF-16LE and the other UTF-8, yet status
  // 0 is due because their settings are equal.
  const RunResult same = RunKeyed({"diff", a, b});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Text(same.out), "");
  const RunResult differ = RunKeyed({"diff", b, c});
  EXPECT_EQ(differ.status, 1) << differ.err;
  // A minus marks a setting found only in the first file, and a tilde one whose value differs, old
  // before new.
  EXPECT_EQ(Text(differ.out), "-[R\xC3\xA9seau] Nom=Caf\xC3\xA9\n~[S] k: \xCE\xA9 -> \xCE\xA9!\n");
  // As text, UTF-16's mark is UTF-8's.
  WriteBytes(b, ToBytes("\xEF\xBB\xBF" + kAccentedSettings));
  const RunResult text = RunKeyed({"diff", "--text", a, b});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(Text(text.out), "");
  const RunResult changed = RunKeyed({"diff", "--text", c, a});
  EXPECT_EQ(changed.status, 1) << changed.err;
  // The leading line feed ties the match to the start of a line. Unlike the settings form, the
  // text form keeps the line's own CR.
  EXPECT_NE(Text(changed.out).find("\n-k=\xCE\xA9!\r\n"), std::string::npos) << Text(changed.out);
}

TEST(CliUtf16, ShowGivesTheBytesAsTheyAre) {
  TempDir dir;
  const std::string file = dir.file("u16.cfg");
  WriteBytes(file, Stored(Utf16(kAccentedSettings, true), true));
  const RunResult r = RunKeyed({"show", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Text(r.out), Utf16(kAccentedSettings, true));
}

TEST(CliUtf16, TextThatIsNotSoundUtf16IsRefusedAndLeftAsItWas) {
  struct Damage {
    const char* name;
    std::string bytes;
  };
  const std::vector<Damage> damages = {
      {"an odd number of bytes", Utf16("[S]\r\nk=v\r\n", true) + "x"},
      {"a lone high surrogate", Utf16("[S]\r\nk=v", true) + "\x3D\xD8"},
      {"a lone low surrogate", Utf16("[S]\r\n", false) + "\xDE\x00" + Utf16("k=v\r\n", false).substr(2)},
  };
  for (const Damage& damage : damages) {
    for (const bool encoded : {false, true}) {
      SCOPED_TRACE(std::string(damage.name) + (encoded ? ", encoded" : ", plain"));
      TempDir dir;
      const std::string file = dir.file("bad.ini");
      const Bytes stored = Stored(damage.bytes, encoded);
      WriteBytes(file, stored);
      // The three commands share one file without restoring it, which works because the byte check
      // after each run shows that the next starts from the same input.
      for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
               {"set", file, "S", "k", "w"}, {"unset", file, "S", "k"}, {"get", file, "S", "k"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = RunKeyed(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Text(r.out), "");
        EXPECT_NE(r.err.find(file + ": not sound UTF-16"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(file), stored);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"bad.ini"});
      }
    }
  }
}

}  // namespace

namespace {

// A file saved in an ANSI code page: "[Café]" and "Réseau" with the byte E9.
const std::string kAnsiSettings = "[Caf\xE9]\r\nNom=R\xE9seau\r\n";

TEST(CliCodePage, AFileThatIsNotUtf8IsReadAndWrittenInTheCodePage) {
  TempDir dir;
  const std::string file = dir.file("ansi.ini");
  WriteBytes(file, ToBytes(kAnsiSettings));
  // E9 followed by a bracket is not valid UTF-8, so the code page applies. The name is typed as C3
  // A9 and must match the file's single E9.
  const RunResult value = RunKeyed({"get", "--code-page", "1252", file, "caf\xC3\xA9", "nom"});
  EXPECT_EQ(value.status, 0) << value.err;
  EXPECT_EQ(Text(value.out), "R\xC3\xA9seau\n");
  const RunResult sections = RunKeyed({"get", "--code-page", "1252", file});
  EXPECT_EQ(Text(sections.out), "Caf\xC3\xA9\n");

  const RunResult set = RunKeyed({"set", "--code-page", "1252", file, "Caf\xC3\xA9", "Nom", "Th\xC3\xA9 \xE2\x82\xAC"});
  EXPECT_EQ(set.status, 0) << set.err;
  // Windows-1252 stores é as E9 and the euro sign as 80, so five bytes of UTF-8 become two in the
  // file.
  EXPECT_EQ(Text(ReadBytes(file)), "[Caf\xE9]\r\nNom=Th\xE9 \x80\r\n");
  // Removing the only key leaves its section header in place.
  const RunResult unset = RunKeyed({"unset", "--code-page", "1252", file, "Caf\xC3\xA9", "Nom"});
  EXPECT_EQ(unset.status, 0) << unset.err;
  EXPECT_EQ(Text(ReadBytes(file)), "[Caf\xE9]\r\n");

  // The same byte is another letter in another code page.
  WriteBytes(file, ToBytes("[\xC0]\r\nk=\xE0\r\n"));
  // In code page 1251 the byte C0 is U+0410, typed here as D0 90, and E0 is U+0430, printed as D0
  // B0.
  const RunResult cyrillic = RunKeyed({"get", "--code-page", "1251", file, "\xD0\x90", "k"});
  EXPECT_EQ(cyrillic.status, 0) << cyrillic.err;
  EXPECT_EQ(Text(cyrillic.out), "\xD0\xB0\n");
}

TEST(CliCodePage, ACharacterTheCodePageLacksIsRefusedAndNothingIsWritten) {
  for (const bool encoded : {false, true}) {
    SCOPED_TRACE(encoded ? "encoded" : "plain");
    TempDir dir;
    const std::string file = dir.file("ansi.ini");
    const Bytes stored = Stored(kAnsiSettings, encoded);
    WriteBytes(file, stored);
    // C4 80 is U+0100, which Windows-1252 has no byte for. The command must fail with status 1
    // rather than write a lookalike or a question mark.
    const RunResult r = RunKeyed({"set", "--code-page", "1252", file, "Caf\xC3\xA9", "Nom", "\xC4\x80"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cfgcodec: " + file + ": '\xC4\x80' cannot be written in the file's encoding (Windows-1252)\n");
    EXPECT_EQ(ReadBytes(file), stored);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ansi.ini"});
  }
}

TEST(CliCodePage, AUtf8FileStaysUtf8AndACodePageThatCannotServeIsAUsageError) {
  TempDir dir;
  const std::string file = dir.file("utf8.ini");
  WriteBytes(file, ToBytes("[Caf\xC3\xA9]\r\nk=\xC3\xA9\r\n"));
  // The code page is only a fallback for text that is not UTF-8. Read as 1251, the bytes C3 A9
  // would turn into two characters, and neither the section name nor the value would match.
  const RunResult value = RunKeyed({"get", "--code-page", "1251", file, "Caf\xC3\xA9", "k"});
  EXPECT_EQ(value.status, 0) << value.err;
  EXPECT_EQ(Text(value.out), "\xC3\xA9\n");
  // Code page 932 uses two bytes for many characters. The status is 2, for a wrong option, even
  // though this file is valid UTF-8 and would not need the code page.
  const RunResult multiByte = RunKeyed({"get", "--code-page", "932", file});
  EXPECT_EQ(multiByte.status, 2);
  EXPECT_EQ(multiByte.err, "cfgcodec: --code-page: code page 932 is not a single-byte code page this system knows\n");
}

}  // namespace
