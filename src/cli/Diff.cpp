// diff: both files' settings read as they stream through (nothing is printed
// until both are known sound), then compared; or, with --text, both texts
// held whole and compared line by line.
#include "Diff.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ConflictGuard.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "IniFileText.h"
#include "JsonText.h"
#include "MemoryGuard.h"
#include "Messages.h"
#include "cfgcodec/ini/IniEncoding.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec {

namespace {

// Lines of context around each change in --text.
constexpr std::size_t kContext = 3;
// Past this many cells the table that finds the fewest changed lines would
// take too much memory; the lines between the common start and end are then
// shown as all removed and all added, which is still a correct diff.
constexpr std::size_t kMostTableCells = std::size_t{1} << 22;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

using Sections = std::vector<IniSettingsScan::Section>;

// Where each section and key of a text is, by case-folded name.
struct SettingsIndex {
  std::map<std::string, std::size_t> sections;
  std::vector<std::map<std::string, std::size_t>> keys;  // per section

  explicit SettingsIndex(const Sections& text) {
    for (std::size_t s = 0; s < text.size(); ++s) {
      sections.emplace(Folded(text[s].name), s);
      auto& inSection = keys.emplace_back();
      for (std::size_t k = 0; k < text[s].settings.size(); ++k)
        inSection.emplace(Folded(text[s].settings[k].key), k);
    }
  }
  std::optional<std::size_t> Section(const std::string& name) const {
    const auto found = sections.find(Folded(name));
    return found == sections.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::size_t> Key(std::size_t section, const std::string& name) const {
    const auto found = keys[section].find(Folded(name));
    return found == keys[section].end() ? std::nullopt : std::optional(found->second);
  }
};

void AddWhole(const IniSettingsScan::Section& section, SettingDifference::Op op,
              std::vector<SettingDifference>& differences) {
  for (const auto& setting : section.settings) {
    SettingDifference difference{op, section.name, setting.key, {}, {}};
    (op == SettingDifference::Op::Add ? difference.after : difference.before) = setting.value;
    differences.push_back(std::move(difference));
  }
}

// Scans the file's settings; false after reporting why it cannot.
bool ReadSettings(const std::string& path, const CliStreams& streams, std::uint32_t key, const IniCodePage* codePage,
                  Sections& sections) {
  std::optional<IniSettingsScan> scan;
  const auto failure = ScanIniText(path, streams.dataIn, key, codePage,
                                   [&scan]() -> IniScan& { return scan.emplace(); });
  if (failure) {
    ReportFailure(streams.err, *failure);
    return false;
  }
  sections = scan->sections();
  return true;
}

// The whole text; UTF-16 in UTF-8. A text in a code page stays as its bytes
// are, as show gives them, so that no byte of a difference is hidden. It is
// refused at a line longer than get would read, found as the text streams in,
// before more of it than the limit is held.
bool ReadText(const std::string& path, const CliStreams& streams, std::uint32_t key, std::string& text) {
  IniLineLengthScan lengths;
  ConflictMarkerWatch watch;
  const ChunkSink measure = WatchingConflicts(watch, FeedingScan(lengths));
  IniDecoder decoder(nullptr);
  DecodingSink decoded(decoder, [&](std::string_view utf8) {
    if (const int stop = measure(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()); stop != 0)
      return stop;
    text.append(utf8);
    return 0;
  });
  auto failure = EmitFileText(path, streams.dataIn, key, std::ref(decoded));
  if (!failure) decoded.Finish();  // a line found too long here shows in `lengths`
  watch.Finish();
  failure = ScanOutcome(path, lengths, std::move(failure));
  if (!failure && decoder.fault()) failure = CliFailure{InputDisplayName(path), *decoder.fault()};
  if (!failure && watch.found()) failure = ConflictFailure(path);
  if (failure) {
    text.clear();
    ReportFailure(streams.err, *failure);
    return false;
  }
  return true;
}

const char* OpName(SettingDifference::Op op) {
  switch (op) {
    case SettingDifference::Op::Add: return "add";
    case SettingDifference::Op::Remove: return "remove";
    case SettingDifference::Op::Change: break;
  }
  return "change";
}

// Names and values escaped with their backslashes doubled, so that no two
// differ only in how they show. Appended piece by piece: GCC 12 at -O3 with
// fortified headers warns wrongly (-Wrestrict) on "[" + std::string here.
void AppendSettingsLine(const SettingDifference& d, std::string& out) {
  out += d.op == SettingDifference::Op::Add ? '+' : d.op == SettingDifference::Op::Remove ? '-' : '~';
  out += '[';
  out += PrintableExactly(d.section);
  out += "] ";
  out += PrintableExactly(d.key);
  switch (d.op) {
    case SettingDifference::Op::Add: out += '=' + PrintableExactly(d.after); break;
    case SettingDifference::Op::Remove: out += '=' + PrintableExactly(d.before); break;
    case SettingDifference::Op::Change:
      out += ": " + PrintableExactly(d.before);
      out += " -> " + PrintableExactly(d.after);
      break;
  }
  out += '\n';
}

// Names and values are bytes: what is not UTF-8 shows as U+FFFD, and the
// field's bytes in hex beside it.
void AppendJsonLine(const SettingDifference& d, std::string& out) {
  nlohmann::ordered_json line;
  line["op"] = OpName(d.op);
  PutText(line, "section", d.section);
  PutText(line, "key", d.key);
  if (d.op == SettingDifference::Op::Add)
    line["old"] = nullptr;
  else
    PutText(line, "old", d.before);
  if (d.op == SettingDifference::Op::Remove)
    line["new"] = nullptr;
  else
    PutText(line, "new", d.after);
  out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

// A text's lines, each with its line end (the last may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

enum class LineOp : char { Same, Removed, Added };

// The fewest removed and added lines that turn `a` into `b` (a longest common
// subsequence of the lines between the common start and end).
std::vector<LineOp> LineScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t n = a.size() - head - tail;
  const std::size_t m = b.size() - head - tail;
  std::vector<LineOp> script(head, LineOp::Same);
  if (n != 0 && m != 0 && (n + 1) * (m + 1) <= kMostTableCells) {
    // common[i][j]: the longest common lines of a[head+i..] and b[head+j..].
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    auto at = [m, &common](std::size_t i, std::size_t j) -> std::uint32_t& { return common[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
      if (a[head + i] == b[head + j]) {
        script.push_back(LineOp::Same);
        ++i, ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        script.push_back(LineOp::Removed);
        ++i;
      } else {
        script.push_back(LineOp::Added);
        ++j;
      }
    }
    script.insert(script.end(), n - i, LineOp::Removed);
    script.insert(script.end(), m - j, LineOp::Added);
  } else {
    script.insert(script.end(), n, LineOp::Removed);
    script.insert(script.end(), m, LineOp::Added);
  }
  script.insert(script.end(), tail, LineOp::Same);
  return script;
}

// A hunk header's range: "start,count", or "start" alone for one line.
std::string Range(std::size_t start, std::size_t count) {
  if (count == 0) return std::to_string(start) + ",0";
  if (count == 1) return std::to_string(start + 1);
  return std::to_string(start + 1) + "," + std::to_string(count);
}

void AppendLine(char mark, std::string_view line, DiffLines lines, std::string& out) {
  out += mark;
  const bool ended = !line.empty() && line.back() == '\n';
  if (lines == DiffLines::AsTheyAre) {
    out += line;
  } else {
    out += PrintableExactly(ended ? line.substr(0, line.size() - 1) : line);
    if (ended) out += '\n';
  }
  if (!ended) out += "\n\\ No newline at end of file\n";
}

// The whole output is made before any of it is written, so that running out
// of memory prints nothing; `reading` names the file being read for that
// message, and B once both are read.
int Compare(const DiffRequest& request, const CliStreams& streams, std::string& reading) {
  std::string output;
  if (request.form == DiffForm::Text) {
    std::string a, b;
    if (!ReadText(request.a, streams, request.key, a)) return kExitTrouble;
    reading = InputDisplayName(request.b);
    if (!ReadText(request.b, streams, request.key, b)) return kExitTrouble;
    // A terminal acts on the controls in a line (a carriage return writes
    // over what it shows); a pipe gets the texts' bytes, a patch.
    const DiffLines lines = IsTerminal(streams.dataOut) ? DiffLines::Escaped : DiffLines::AsTheyAre;
    output = UnifiedDiff(a, b, Printable(InputDisplayName(request.a)), Printable(InputDisplayName(request.b)), lines);
  } else {
    Sections a, b;
    if (!ReadSettings(request.a, streams, request.key, request.codePage, a)) return kExitTrouble;
    reading = InputDisplayName(request.b);
    if (!ReadSettings(request.b, streams, request.key, request.codePage, b)) return kExitTrouble;
    for (const SettingDifference& difference : CompareSettings(a, b)) {
      if (request.form == DiffForm::Json)
        AppendJsonLine(difference, output);
      else
        AppendSettingsLine(difference, output);
    }
  }
  streams.out << output;
  return output.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace

std::vector<SettingDifference> CompareSettings(const Sections& a, const Sections& b) {
  using Op = SettingDifference::Op;
  const SettingsIndex inA(a), inB(b);
  std::vector<SettingDifference> differences;
  for (const auto& section : a) {
    const std::optional<std::size_t> other = inB.Section(section.name);
    if (!other) {
      AddWhole(section, Op::Remove, differences);
      continue;
    }
    const std::size_t inASection = *inA.Section(section.name);
    for (const auto& setting : section.settings) {
      const std::optional<std::size_t> key = inB.Key(*other, setting.key);
      if (!key)
        differences.push_back({Op::Remove, section.name, setting.key, setting.value, {}});
      else if (const std::string& after = b[*other].settings[*key].value; after != setting.value)
        differences.push_back({Op::Change, section.name, setting.key, setting.value, after});
    }
    for (const auto& setting : b[*other].settings)
      if (!inA.Key(inASection, setting.key))
        differences.push_back({Op::Add, section.name, setting.key, {}, setting.value});
  }
  for (const auto& section : b)
    if (!inA.Section(section.name)) AddWhole(section, Op::Add, differences);
  return differences;
}

std::string UnifiedDiff(const std::string& a, const std::string& b, const std::string& nameA,
                        const std::string& nameB, DiffLines lines) {
  const std::vector<std::string_view> linesA = Lines(a), linesB = Lines(b);
  const std::vector<LineOp> script = LineScript(linesA, linesB);
  // Where each step of the script is in A and in B.
  std::vector<std::size_t> atA(script.size() + 1), atB(script.size() + 1);
  for (std::size_t i = 0; i < script.size(); ++i) {
    atA[i + 1] = atA[i] + (script[i] != LineOp::Added ? 1 : 0);
    atB[i + 1] = atB[i] + (script[i] != LineOp::Removed ? 1 : 0);
  }
  std::string out;
  std::size_t i = 0;
  while (i < script.size()) {
    if (script[i] == LineOp::Same) {
      ++i;
      continue;
    }
    // A hunk: changes whose runs of unchanged lines between them are short
    // enough for their contexts to touch, with context around them.
    const std::size_t begin = i - std::min(i, kContext);
    std::size_t end = i;
    for (;;) {
      while (end < script.size() && script[end] != LineOp::Same) ++end;
      std::size_t same = end;
      while (same < script.size() && script[same] == LineOp::Same) ++same;
      if (same == script.size() || same - end > 2 * kContext) {
        end = std::min(end + kContext, same);
        break;
      }
      end = same;
    }
    if (out.empty()) out = "--- " + nameA + "\n+++ " + nameB + "\n";
    out += "@@ -" + Range(atA[begin], atA[end] - atA[begin]) + " +" + Range(atB[begin], atB[end] - atB[begin]) +
           " @@\n";
    for (std::size_t step = begin; step < end; ++step) {
      if (script[step] == LineOp::Added)
        AppendLine('+', linesB[atB[step]], lines, out);
      else
        AppendLine(script[step] == LineOp::Same ? ' ' : '-', linesA[atA[step]], lines, out);
    }
    i = end;
  }
  return out;
}

int RunDiff(const DiffRequest& request, const CliStreams& streams) {
  std::string reading = InputDisplayName(request.a);
  return WithinMemory(streams.err, reading, [&] { return Compare(request, streams, reading); }, kExitTrouble);
}

}  // namespace cfgcodec
