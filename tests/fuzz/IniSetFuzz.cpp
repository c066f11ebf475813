// Any INI text and any section, key and value IniSetRefusal accepts through
// IniSetValue: the value reads back trimmed and unquoted; every other
// (section, key) pair listed before reads as before; the listings only gain
// the new names; the text changes only where the value stands or by whole
// lines inserted, one or two; setting the same value again changes nothing.
// A second setting made after it (as a set of several settings makes them)
// leaves the first one reading back. IniUnset of the same pair, and of the
// section: nothing when they are missing; otherwise a pure removal after
// which every pair of another section, and of that section when only the
// key went, reads as before. No files: pure text.
//
// Input: three bytes, then the section, key and value bytes, then the text.
//   byte 0: the section; bit 7 set: one of the text's section names (low 6
//           bits pick which, bit 6 turns its ASCII letters upper case) and no
//           bytes; else the low 6 bits are its length in bytes.
//   byte 1: the key, the same way, from the key names of that section.
//   byte 2: the value's length (low 6 bits); bits 6-7 pick the default line
//           end: LF, CRLF, CR, LF.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "cfgcodec/ini/IniText.h"

using namespace cfgcodec;

namespace {

// The rules written out again, independently of IniText.cpp.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The empty section name is the section `[]`; an empty key name is refused.
bool NameAccepted(std::string_view name, bool emptyAllowed) {
  name = Trim(name);
  if (name.empty()) return emptyAllowed;
  return name.find_first_of("]=\r\n") == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

// Lines as the rules count them: each LF, CRLF or lone CR ends one, and a last
// line without an end counts; a byte-order mark at the start is no line.
std::size_t CountLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t lines = 0;
  std::size_t i = 0;
  bool open = false;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2u : 1u;
      ++lines;
      open = false;
    } else {
      ++i;
      open = true;
    }
  }
  return lines + (open ? 1u : 0u);
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::string_view Take(std::size_t count) {
    count = std::min(count, bytes_.size());
    const std::string_view taken(reinterpret_cast<const char*>(bytes_.data()), count);
    bytes_ = bytes_.subspan(count);
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

std::string Picked(const std::vector<std::string>& names, std::uint8_t selector) {
  std::string name = names[(selector & 0x3Fu) % names.size()];
  if ((selector & 0x40u) != 0)
    for (char& c : name) c = Upper(c);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t sectionSpec = data[0];
  const std::uint8_t keySpec = data[1];
  const std::uint8_t valueSpec = data[2];
  Reader reader(std::span<const std::uint8_t>(data + 3, size - 3));
  // The fields come first, then the text; names picked from the text are read
  // once the text is known.
  const std::string_view sectionBytes =
      (sectionSpec & 0x80u) != 0 ? std::string_view() : reader.Take(sectionSpec & 0x3Fu);
  const std::string_view keyBytes =
      (keySpec & 0x80u) != 0 ? std::string_view() : reader.Take(keySpec & 0x3Fu);
  const std::string_view value = reader.Take(valueSpec & 0x3Fu);
  const std::string_view text = reader.Take(size);
  static constexpr std::string_view kLineEnds[] = {"\n", "\r\n", "\r", "\n"};
  const std::string_view lineEnd = kLineEnds[valueSpec >> 6];

  const std::vector<std::string> sectionsBefore = IniSectionNames(text);
  std::string section(sectionBytes);
  if ((sectionSpec & 0x80u) != 0) {
    if (sectionsBefore.empty()) return 0;
    section = Picked(sectionsBefore, sectionSpec);
  }
  const std::optional<std::vector<std::string>> keysOfSection = IniKeyNames(text, section);
  std::string key(keyBytes);
  if ((keySpec & 0x80u) != 0) {
    if (!keysOfSection || keysOfSection->empty()) return 0;
    key = Picked(*keysOfSection, keySpec);
  }

  const bool accepted = IniSetRefusal(section, key, value).empty();
  FUZZ_CHECK(accepted == (NameAccepted(section, true) && NameAccepted(key, false) &&
                          value.find_first_of("\r\n") == std::string_view::npos));
  if (!accepted) return 0;

  // Every pair readable before, with its answer.
  struct Pair {
    std::string section;
    std::string key;
    std::optional<std::string> value;
  };
  std::vector<Pair> before;
  for (const std::string& s : sectionsBefore) {
    const std::optional<std::vector<std::string>> keys = IniKeyNames(text, s);
    FUZZ_CHECK(keys.has_value());
    for (const std::string& k : *keys) {
      before.push_back({s, k, IniGetValue(text, s, k)});
      FUZZ_CHECK(before.back().value.has_value());
    }
  }
  const bool hadKey = IniGetValue(text, section, key).has_value();
  FUZZ_CHECK(hadKey == (keysOfSection && [&] {
               for (const std::string& k : *keysOfSection)
                 if (Same(k, Trim(key))) return true;
               return false;
             }()));

  const std::string set = IniSetValue(text, section, key, value, lineEnd);

  // The value reads back as the reader sees it.
  const std::optional<std::string> readBack = IniGetValue(set, section, key);
  FUZZ_CHECK(readBack.has_value());
  FUZZ_CHECK(*readBack == Unquote(Trim(value)));

  // Every other pair answers as before.
  for (const Pair& pair : before) {
    if (Same(pair.section, Trim(section)) && Same(pair.key, Trim(key))) continue;
    FUZZ_CHECK(IniGetValue(set, pair.section, pair.key) == pair.value);
  }

  // The listings only gain the new section or key, at their ends.
  std::vector<std::string> sectionsAfter = IniSectionNames(set);
  if (!keysOfSection) {
    FUZZ_CHECK(!sectionsAfter.empty() && sectionsAfter.back() == Trim(section));
    sectionsAfter.pop_back();
  }
  FUZZ_CHECK(sectionsAfter == sectionsBefore);
  for (const std::string& s : sectionsBefore) {
    std::optional<std::vector<std::string>> keysAfter = IniKeyNames(set, s);
    FUZZ_CHECK(keysAfter.has_value());
    if (Same(s, Trim(section)) && !hadKey) {
      FUZZ_CHECK(!keysAfter->empty() && keysAfter->back() == Trim(key));
      keysAfter->pop_back();
    }
    FUZZ_CHECK(keysAfter == IniKeyNames(text, s));
  }

  // The bytes: what differs lies in one line when the key was there, and is
  // a pure insertion of one or two whole lines otherwise.
  std::size_t prefix = 0;
  while (prefix < text.size() && prefix < set.size() && text[prefix] == set[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < text.size() - prefix && suffix < set.size() - prefix &&
         text[text.size() - 1 - suffix] == set[set.size() - 1 - suffix])
    ++suffix;
  const std::string_view removed = text.substr(prefix, text.size() - prefix - suffix);
  const std::string_view inserted = std::string_view(set).substr(prefix, set.size() - prefix - suffix);
  if (hadKey) {
    FUZZ_CHECK(removed.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(inserted.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(CountLines(set) == CountLines(text));
  } else {
    FUZZ_CHECK(removed.empty());
    FUZZ_CHECK(CountLines(set) == CountLines(text) + (keysOfSection ? 1u : 2u));
  }
  if (text.starts_with("\xEF\xBB\xBF")) FUZZ_CHECK(set.starts_with("\xEF\xBB\xBF"));

  // The same value again changes nothing.
  FUZZ_CHECK(IniSetValue(set, section, key, value, lineEnd) == set);

  // A second setting, of another key, made after the first.
  const std::string otherKey = Same(Trim(key), "other") ? "another" : "other";
  const std::string both = IniSetValue(set, section, otherKey, "2", lineEnd);
  FUZZ_CHECK(IniGetValue(both, section, otherKey) == std::optional<std::string>("2"));
  FUZZ_CHECK(IniGetValue(both, section, key) == readBack);

  // Removals: pure, and nothing else reads otherwise.
  const auto removalOnly = [&](const std::string& after) {
    FUZZ_CHECK(after.size() < text.size());
    std::size_t head = 0;
    while (head < after.size() && after[head] == text[head]) ++head;
    const std::size_t gone = text.size() - after.size();
    FUZZ_CHECK(text.substr(head + gone) == std::string_view(after).substr(head));
  };
  const std::optional<std::string> keyRemoved = IniUnset(text, section, key);
  FUZZ_CHECK(keyRemoved.has_value() == hadKey);
  if (keyRemoved) {
    removalOnly(*keyRemoved);
    for (const Pair& pair : before)
      if (!Same(pair.key, Trim(key)) || !Same(pair.section, Trim(section)))
        FUZZ_CHECK(IniGetValue(*keyRemoved, pair.section, pair.key) == pair.value);
  }
  const std::optional<std::string> sectionRemoved = IniUnset(text, section, std::nullopt);
  FUZZ_CHECK(sectionRemoved.has_value() == keysOfSection.has_value());
  if (sectionRemoved) {
    removalOnly(*sectionRemoved);
    // Sections other than the removed name read as before; a later section of
    // that name may now answer for it.
    for (const Pair& pair : before)
      if (!Same(pair.section, Trim(section)))
        FUZZ_CHECK(IniGetValue(*sectionRemoved, pair.section, pair.key) == pair.value);
  }
  return 0;
}
