// INI text read and set the way the private-profile services do it (the rules
// are in IniText.h). The text is split into lines once; each line is a
// comment, a section header, a key or nothing, with its name and the trimmed
// value's place in the text kept as offsets so a set can splice the text.
#include "cfgcodec/ini/IniText.h"

#include <cstddef>
#include <set>

namespace cfgcodec {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// ASCII only: every other byte, UTF-8 or not, stands for itself.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

enum class LineKind { Other, Comment, Section, Key };

// One line: its content [begin, end) and its line end [end, next), empty on a
// last line without one. A section's or key's name is trimmed; a key's value
// is [valueBegin, valueEnd) in the text, trimmed (empty at the line's end
// when the value is blank).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  LineKind kind = LineKind::Other;
  std::string_view name;
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;

  bool HasLineEnd() const { return next != end; }
};

void Classify(std::string_view text, Line& line) {
  const std::string_view content = text.substr(line.begin, line.end - line.begin);
  std::size_t lead = 0;
  while (lead < content.size() && IsBlank(content[lead])) ++lead;
  if (lead == content.size()) return;
  if (content[lead] == ';') {
    line.kind = LineKind::Comment;
    return;
  }
  if (content[lead] == '[') {
    const std::size_t close = content.find(']', lead + 1);
    if (close == std::string_view::npos) return;  // not a header, and not a key either
    line.kind = LineKind::Section;
    line.name = Trim(content.substr(lead + 1, close - lead - 1));
    return;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return;
  line.kind = LineKind::Key;
  line.name = Trim(content.substr(0, equals));
  std::size_t valueBegin = equals + 1;
  std::size_t valueEnd = content.size();
  while (valueBegin < valueEnd && IsBlank(content[valueBegin])) ++valueBegin;
  while (valueEnd > valueBegin && IsBlank(content[valueEnd - 1])) --valueEnd;
  line.valueBegin = line.begin + valueBegin;
  line.valueEnd = line.begin + valueEnd;
}

// Lines end at LF, CRLF or a lone CR. A byte-order mark at the start is
// before the first line's content. A text that ends with a line end has no
// empty line after it; an empty text (or a lone mark) has no lines.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t position = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (position < text.size()) {
    Line line;
    line.begin = position;
    line.end = text.find_first_of("\r\n", position);
    if (line.end == std::string_view::npos) line.end = text.size();
    line.next = line.end;
    if (line.next < text.size()) {
      const bool crlf = text[line.next] == '\r' && line.next + 1 < text.size() && text[line.next + 1] == '\n';
      line.next += crlf ? 2u : 1u;
    }
    Classify(text, line);
    lines.push_back(line);
    position = line.next;
  }
  return lines;
}

// The first section matching `section`, the last key line in it and the
// first key in it matching `key` (null when missing).
struct Location {
  const Line* header = nullptr;
  const Line* lastKey = nullptr;
  const Line* key = nullptr;
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location location;
  for (const Line& line : lines) {
    if (line.kind == LineKind::Section) {
      if (location.header != nullptr) break;  // the end of the first matching section
      if (NamesMatch(line.name, section)) location.header = &line;
      continue;
    }
    if (location.header == nullptr || line.kind != LineKind::Key) continue;
    location.lastKey = &line;
    if (location.key == nullptr && NamesMatch(line.name, key)) location.key = &line;
  }
  return location;
}

// A value wholly inside one pair of matching quotes, two characters at least,
// loses them.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string NameRefusal(std::string_view what, std::string_view name) {
  const std::string_view trimmed = Trim(name);
  const std::string prefix = "a " + std::string(what) + " name cannot ";
  if (trimmed.empty()) return prefix + "be empty";
  if (trimmed.find(']') != std::string_view::npos) return prefix + "hold ']'";
  if (trimmed.find('=') != std::string_view::npos) return prefix + "hold '='";
  if (trimmed.find('\r') != std::string_view::npos) return prefix + "hold a carriage return";
  if (trimmed.find('\n') != std::string_view::npos) return prefix + "hold a line feed";
  if (trimmed.front() == ';') return prefix + "start with ';'";
  if (trimmed.front() == '[') return prefix + "start with '['";
  return {};
}

}  // namespace

std::optional<std::string> IniGetValue(std::string_view text, std::string_view section,
                                       std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const Location location = Locate(lines, Trim(section), Trim(key));
  if (location.key == nullptr) return std::nullopt;
  const Line& line = *location.key;
  return std::string(Unquoted(text.substr(line.valueBegin, line.valueEnd - line.valueBegin)));
}

std::vector<std::string> IniSectionNames(std::string_view text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const Line& line : SplitLines(text)) {
    if (line.kind == LineKind::Section && seen.insert(Folded(line.name)).second)
      names.emplace_back(line.name);
  }
  return names;
}

std::optional<std::vector<std::string>> IniKeyNames(std::string_view text, std::string_view section) {
  const std::string_view wanted = Trim(section);
  std::optional<std::vector<std::string>> names;
  std::set<std::string> seen;
  for (const Line& line : SplitLines(text)) {
    if (line.kind == LineKind::Section) {
      if (names) break;
      if (NamesMatch(line.name, wanted)) names.emplace();
      continue;
    }
    if (names && line.kind == LineKind::Key && seen.insert(Folded(line.name)).second)
      names->emplace_back(line.name);
  }
  return names;
}

std::string IniSetRefusal(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find('\r') != std::string_view::npos) return "a value cannot hold a carriage return";
  if (value.find('\n') != std::string_view::npos) return "a value cannot hold a line feed";
  if (std::string refusal = NameRefusal("section", section); !refusal.empty()) return refusal;
  return NameRefusal("key", key);
}

std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, std::string_view defaultLineEnd) {
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  const std::string_view newValue = Trim(value);
  const std::vector<Line> lines = SplitLines(text);
  const std::string_view lineEnd =
      !lines.empty() && lines.front().HasLineEnd()
          ? text.substr(lines.front().end, lines.front().next - lines.front().end)
          : defaultLineEnd;
  const Location location = Locate(lines, sectionName, keyName);

  std::string result;
  result.reserve(text.size() + sectionName.size() + keyName.size() + newValue.size() + 8);
  if (location.key != nullptr) {
    // In place of the trimmed old value; everything around it stays.
    result.append(text.substr(0, location.key->valueBegin));
    result.append(newValue);
    result.append(text.substr(location.key->valueEnd));
    return result;
  }

  const auto appendKeyLine = [&] {
    result.append(keyName);
    result.push_back('=');
    result.append(newValue);
    result.append(lineEnd);
  };
  if (location.header != nullptr) {
    // A new line right after the section's last key line, or its header.
    const Line& after = location.lastKey != nullptr ? *location.lastKey : *location.header;
    result.append(text.substr(0, after.next));
    if (!after.HasLineEnd()) result.append(lineEnd);
    appendKeyLine();
    // A lone CR right before the next line's LF would join them into one
    // CRLF and swallow that (blank) line: this one line ends CRLF instead.
    if (result.back() == '\r' && after.next < text.size() && text[after.next] == '\n') result.push_back('\n');
    result.append(text.substr(after.next));
    return result;
  }

  // A new section at the end, on a line of its own.
  result.append(text);
  if (!lines.empty() && !lines.back().HasLineEnd()) result.append(lineEnd);
  result.push_back('[');
  result.append(sectionName);
  result.push_back(']');
  result.append(lineEnd);
  appendKeyLine();
  return result;
}

}  // namespace cfgcodec
