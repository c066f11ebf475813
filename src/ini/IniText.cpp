// INI text read and set the way the private-profile services do it (the rules
// are in IniText.h): each function is the matching scan of IniScan.h fed the
// whole text at once, so a text in memory and a file read chunk by chunk get
// the same answers from the same reader.
#include "cfgcodec/ini/IniText.h"

#include "IniWords.h"
#include "cfgcodec/ini/IniScan.h"

namespace cfgcodec {

namespace {

// Takes the scan by value and hands it back, so a caller can build it, run it and read its answer
// in one expression.
template <typename Scan>
Scan Scanned(Scan scan, std::string_view text) {
  scan.Feed(text);
  // A last line without a line end is only read here; skipping this call would lose it.
  scan.Finish();
  return scan;
}

// The empty section is `[]`, which readers find like any other; an empty
// key name would be a line starting with `=`, which they do not.
std::string NameRefusal(std::string_view what, std::string_view name, bool emptyAllowed) {
  const std::string_view trimmed = ini::Trim(name);
  const std::string prefix = "a " + std::string(what) + " name cannot ";
  if (trimmed.empty()) return emptyAllowed ? std::string() : prefix + "be empty";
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
  // value() refers into the temporary scan, so the result has to be returned as a copy, not as a
  // reference or view.
  return Scanned(IniValueScan(section, key), text).value();
}

std::vector<std::string> IniSectionNames(std::string_view text) {
  return Scanned(IniSectionNamesScan(), text).names();
}

std::optional<std::vector<std::string>> IniKeyNames(std::string_view text, std::string_view section) {
  return Scanned(IniKeyNamesScan(section), text).names();
}

std::string IniSetRefusal(std::string_view section, std::string_view key, std::string_view value) {
  if (value.find('\r') != std::string_view::npos) return "a value cannot hold a carriage return";
  if (value.find('\n') != std::string_view::npos) return "a value cannot hold a line feed";
  if (std::string refusal = NameRefusal("section", section, true); !refusal.empty()) return refusal;
  return NameRefusal("key", key, false);
}

namespace {

// Offsets count from the start of the text, byte-order mark included, so they index it directly.
// Setting k to 22 in "[a]\nk=1\n" replaces bytes [6, 7), giving 8 - 1 + 2 = 9 bytes.
std::string Edited(std::string_view text, const IniEdit& edit) {
  std::string result;
  result.reserve(text.size() - static_cast<std::size_t>(edit.end - edit.begin) + edit.insert.size());
  result.append(text.substr(0, static_cast<std::size_t>(edit.begin)));
  result.append(edit.insert);
  result.append(text.substr(static_cast<std::size_t>(edit.end)));
  return result;
}

}  // namespace

std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, std::string_view defaultLineEnd) {
  const std::optional<IniEdit> edit =
      Scanned(IniSetScan(section, key, value, defaultLineEnd), text).edit();
  // No edit means the value is already set, which is success here; IniUnset instead reports it as
  // nullopt.
  if (!edit) return std::string(text);
  return Edited(text, *edit);
}

std::optional<std::string> IniUnset(std::string_view text, std::string_view section,
                                    std::optional<std::string_view> key) {
  // A nullopt key, unlike an empty one, selects the whole section.
  const std::optional<IniEdit> edit = Scanned(IniUnsetScan(section, key), text).edit();
  if (!edit) return std::nullopt;
  return Edited(text, *edit);
}

}  // namespace cfgcodec
