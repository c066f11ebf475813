// The diff subcommand: two files, each encoded or plain, compared setting by
// setting under get's INI rules, or as texts in a unified diff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgcodec/cli/RunCli.h"
#include "cfgcodec/ini/IniEncoding.h"
#include "cfgcodec/ini/IniScan.h"

namespace cfgcodec {

enum class DiffForm { Settings, Json, Text };

struct DiffRequest {
  std::string a;  // settled names; "-" (for one of them) reads standard input
  std::string b;
  DiffForm form = DiffForm::Settings;
  std::uint32_t key = 0;
  const IniCodePage* codePage = nullptr;  // for a file that is not UTF-8
};

// One setting that differs: added (only in B), removed (only in A), or
// changed (`before` in A, `after` in B).
struct SettingDifference {
  enum class Op { Add, Remove, Change };
  Op op = Op::Change;
  std::string section;
  std::string key;
  std::string before;
  std::string after;
};

// The differences between two files' settings: A's sections in order, in
// each A's keys then the keys only B has, then the sections only B has. Names
// match without regard to ASCII case and show as A spells them (as B does
// for what only B has); values compare exactly.
std::vector<SettingDifference> CompareSettings(const std::vector<IniSettingsScan::Section>& a,
                                               const std::vector<IniSettingsScan::Section>& b);

// How the texts' lines show in a unified diff: byte for byte, or (for a
// terminal) with their controls and what is not UTF-8 escaped as
// PrintableExactly does, each line end kept.
enum class DiffLines { AsTheyAre, Escaped };

// The unified diff (three lines of context) of two texts, line by line, under
// the names given (shown as they are); empty when the texts are the same.
std::string UnifiedDiff(const std::string& a, const std::string& b, const std::string& nameA,
                        const std::string& nameB, DiffLines lines = DiffLines::AsTheyAre);

// 0 when the files hold the same settings (--text: the same text), 1 when
// they differ, 2 when either cannot be read or is damaged or memory runs
// out: nothing is printed then.
int RunDiff(const DiffRequest& request, const CliStreams& streams);

}  // namespace cfgcodec
