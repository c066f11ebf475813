// Any three texts through the merge by setting and the line merge under it:
// neither crashes; a text merged with itself, or with a side left unchanged,
// comes back byte for byte and clean (the line merge is held to that without
// the merge's shortcut for unchanged sides); and a clean merge by setting
// reads, for every setting only one side changed, that side's value.
//
// Input: two bytes each for the base's and ours' lengths (little-endian),
// then the base, ours and, in the rest, theirs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "cfgcodec/ini/IniMerge.h"
#include "cfgcodec/ini/IniText.h"
#include "cfgcodec/ini/LineMerge.h"

using namespace cfgcodec;

namespace {

std::string_view Take(std::string_view& rest, std::size_t count) {
  const std::string_view taken = rest.substr(0, count);
  rest.remove_prefix(taken.size());
  return taken;
}

void CheckLineMergeKeeps(std::string_view base, std::string_view side) {
  std::string merged;
  FUZZ_CHECK(LineMerge(base, base, side, MergeMarkers{}, merged) == 0);
  FUZZ_CHECK(merged == side);
  merged.clear();
  FUZZ_CHECK(LineMerge(base, side, base, MergeMarkers{}, merged) == 0);
  FUZZ_CHECK(merged == side);
  merged.clear();
  FUZZ_CHECK(LineMerge(side, side, side, MergeMarkers{}, merged) == 0);
  FUZZ_CHECK(merged == side);
}

// Every (section, key, value) a reader finds, first spellings.
struct Reading {
  std::string section, key;
  std::optional<std::string> value;
};

std::vector<Reading> Readings(std::string_view text) {
  std::vector<Reading> readings;
  for (const std::string& section : IniSectionNames(text))
    for (const std::string& key : IniKeyNames(text, section).value_or(std::vector<std::string>{}))
      readings.push_back({section, key, IniGetValue(text, section, key)});
  return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string_view base = Take(rest, data[0] | (std::size_t{data[1]} << 8));
  const std::string_view ours = Take(rest, data[2] | (std::size_t{data[3]} << 8));
  const std::string_view theirs = rest;

  const MergeMarkers markers;
  for (const std::string_view text : {base, ours, theirs}) {
    const IniMergeResult same = IniMerge(text, text, text, markers);
    FUZZ_CHECK(same.conflicts == 0 && same.text == text);
  }
  FUZZ_CHECK(IniMerge(base, base, theirs, markers).text == theirs);
  FUZZ_CHECK(IniMerge(base, ours, base, markers).text == ours);
  CheckLineMergeKeeps(base, ours);
  CheckLineMergeKeeps(base, theirs);

  const IniMergeResult merged = IniMerge(base, ours, theirs, markers);
  std::string lines;
  LineMerge(base, ours, theirs, markers, lines);
  if (merged.conflicts != 0) return 0;
  // Each setting read the same in the base and one side, and otherwise in
  // the other side, reads as that other side has it.
  for (const auto& [changed, kept] : {std::pair{ours, theirs}, std::pair{theirs, ours}}) {
    for (const Reading& reading : Readings(changed)) {
      const std::optional<std::string> old = IniGetValue(base, reading.section, reading.key);
      if (!old || *old == *reading.value) continue;
      if (IniGetValue(kept, reading.section, reading.key) != old) continue;
      FUZZ_CHECK(IniGetValue(merged.text, reading.section, reading.key) == reading.value);
    }
  }
  return 0;
}
