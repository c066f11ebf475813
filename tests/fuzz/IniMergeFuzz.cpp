// Any three texts through the merge by setting and the line merge under it:
// neither crashes; a text merged with itself, or with a side left unchanged,
// comes back byte for byte and clean (the line merge is held to that without
// the merge's shortcut for unchanged sides); and a clean merge by setting
// reads, for every setting only one side changed, that side's value. On
// texts with no section the line merge agrees with `git merge-file` (clean or
// not, and the bytes when clean); starting git costs far more than a merge,
// so it is asked for about a tenth of the run's time at most, and not at all
// (said once) where git cannot be started.
//
// Input: two bytes each for the base's and ours' lengths (little-endian),
// then the base, ours and, in the rest, theirs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "GitMergeFile.h"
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

// Whether git may be asked now: while the time spent in it stays under a
// tenth of the run's. A replayed input is always compared.
class GitShare {
 public:
  bool Allowed() const {
    if (!available_) return false;
    return spent_ * 10 <= std::chrono::steady_clock::now() - started_;
  }
  void Spend(std::chrono::steady_clock::duration time) { spent_ += time; }

 private:
  static bool Available() {
    const bool can = GitCanRun();
    if (!can) std::fprintf(stderr, "ini_merge_fuzz: git cannot be started; not comparing with git merge-file\n");
    return can;
  }
  bool available_ = Available();
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration spent_{};
};

bool HasNoSection(std::string_view text) { return IniSectionNames(text).empty(); }

void CheckAgainstGit(std::string_view base, std::string_view ours, std::string_view theirs, std::size_t conflicts,
                     const std::string& merged) {
  static GitShare share;
  static const TempDir dir;
  if (!share.Allowed() || !HasNoSection(base) || !HasNoSection(ours) || !HasNoSection(theirs)) return;
  const auto started = std::chrono::steady_clock::now();
  const std::optional<GitMergeFileResult> git = GitMergeFile(dir, base, ours, theirs);
  share.Spend(std::chrono::steady_clock::now() - started);
  if (!git) return;
  FUZZ_CHECK(git->clean == (conflicts == 0));
  if (git->clean) FUZZ_CHECK(git->text == merged);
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
  const std::size_t lineConflicts = LineMerge(base, ours, theirs, markers, lines);
  CheckAgainstGit(base, ours, theirs, lineConflicts, lines);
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
