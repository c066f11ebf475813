// Values that must stay apart in diff's output, whatever form it takes: text
// that looks like an escape next to the byte it would stand for, bytes that
// are not UTF-8 and differ (read in the code page, Windows-1252, by the
// settings' forms; as bytes by --text), controls that a terminal acts on, and
// a plain value. Each case is one key that only B has, in a file of its own.
#pragma once

#include <string>
#include <vector>

struct DiffValueCase {
  const char* name;
  std::string section;
  std::string key;
  std::string value;
  std::string shownSection;  // the section's name as shown, escaped
  std::string shownEntry;    // "key=value" as shown, escaped
  std::string sectionHex;    // --json's hex fields, empty when the text is UTF-8
  std::string keyHex;
  std::string newHex;
  std::string shownTextEntry = {};  // as --text shows it, when not as shownEntry
};

inline std::vector<DiffValueCase> DiffValueCases() {
  using namespace std::string_literals;
  return {
      {"plain", "S", "k", "on", "S", "k=on", "", "", ""},
      {"typed \\x00", "S", "k", "\\x00", "S", "k=\\\\x00", "", "", ""},
      {"a real NUL", "S", "k", "a\0b"s, "S", "k=a\\x00b", "", "", ""},
      {"typed \\u0000", "S", "k", "\\u0000", "S", "k=\\\\u0000", "", "", ""},
      {"typed \\u200E", "S", "k", "\\u200E", "S", "k=\\\\u200E", "", "", ""},
      {"a real U+200E", "S", "k", "\u200E", "S", "k=\\u200E", "", "", ""},
      {"a backslash", "S", "k", "C:\\dir", "S", "k=C:\\\\dir", "", "", ""},
      {"ESC", "S", "k", "\x1B[31mred", "S", "k=\\x1B[31mred", "", "", ""},
      {"tab", "S", "k", "a\tb", "S", "k=a\\x09b", "", "", ""},
      {"v and FF", "S", "k", "v\xFF", "S", "k=v\xC3\xBF", "", "", "", "k=v\\xFF"},
      {"v and FE", "S", "k", "v\xFE", "S", "k=v\xC3\xBE", "", "", "", "k=v\\xFE"},
      {"names not UTF-8", "s\xFF", "k\xFE", "1", "s\xC3\xBF", "k\xC3\xBE=1", "", "", "", "k\\xFE=1"},
  };
}

// A's text for every case: the section alone.
inline std::string DiffValueTextA(const DiffValueCase& c) { return "[" + c.section + "]\n"; }
// B's: the section and the case's key.
inline std::string DiffValueTextB(const DiffValueCase& c) {
  return "[" + c.section + "]\n" + c.key + "=" + c.value + "\n";
}
