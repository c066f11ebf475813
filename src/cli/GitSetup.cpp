// git-setup: each setting asked of git first (git config --get --fixed-value,
// its output discarded), then set only when it is missing; the attributes
// file read whole, and replaced safely only when a line is missing.
#include "GitSetup.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Editor.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "Messages.h"

namespace cfgcodec {

namespace {

struct GitSetting {
  const char* name;
  const char* value;
};

// Every argument git adds stays a file name: after "--" (see docs/git.md).
// diff.cfgcodec.binary keeps the scrambled bytes out of what shows no
// textconv (git add -p, format-patch, stash show -p). cachetextconv is never
// set: it would store every decoded text in refs/notes/textconv/cfgcodec.
constexpr std::array<GitSetting, 4> kSettings = {{
    {"diff.cfgcodec.textconv", "cfgcodec show --textconv --"},
    {"diff.cfgcodec.binary", "true"},
    {"merge.cfgcodec.name", "cfgcodec: merge the decoded texts"},
    {"merge.cfgcodec.driver", "cfgcodec merge-driver -- %O %A %B %L %P"},
}};

constexpr char kAttributesFile[] = ".gitattributes";
constexpr char kDefaultPattern[] = "*.cfg";

std::string PatternProblem(const std::string& pattern) {
  if (pattern.empty()) return "a pattern is empty";
  if (pattern.front() == '#' || pattern.front() == '!' || pattern.front() == '"')
    return "the pattern " + pattern + " starts with " + pattern.front() + ", which an attributes line reads otherwise";
  for (const char c : pattern) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7F) return "the pattern " + pattern + " holds a blank or a control character";
  }
  return {};
}

std::string AttributesLine(const std::string& pattern) { return pattern + " diff=cfgcodec merge=cfgcodec"; }

// git config, with --global when asked for, then `words`.
std::vector<std::string> GitConfig(bool global, std::vector<std::string> words) {
  std::vector<std::string> command = {"git", "config"};
  if (global) command.push_back("--global");
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

std::string DescribeGitEnd(const EditorOutcome& outcome) {
  if (outcome.kind == EditorOutcome::Kind::NotStarted)
    return "cannot run git: " + DescribeCodecResult({CodecStatus::InputUnreadable, outcome.error});
  if (outcome.kind == EditorOutcome::Kind::Exited)
    return "git config failed (exit status " + std::to_string(outcome.status) + ")";
  return "git config did not end normally";
}

// Whether git has the setting with exactly this value; a failure when git
// cannot answer (no git, not in a repository, an unreadable configuration).
std::optional<std::string> HasSetting(bool global, const GitSetting& setting, bool& has) {
  const EditorOutcome outcome =
      RunProgram(GitConfig(global, {"--get", "--fixed-value", setting.name, setting.value}), ProgramOutput::Discarded);
  // 1: not set, or set to something else.
  if (outcome.kind == EditorOutcome::Kind::Exited && outcome.status <= 1) {
    has = outcome.status == 0;
    return std::nullopt;
  }
  return DescribeGitEnd(outcome);
}

// The attributes file's text; empty when there is none.
std::optional<CliFailure> ReadAttributes(std::string& text) {
  std::vector<std::uint8_t> bytes;
  const CodecResult read = ReadWholeFile(kAttributesFile, bytes);
  if (!read.ok()) {
    if (IsMissingFileError(read.systemError)) return std::nullopt;
    return CliFailure{kAttributesFile, DescribeCodecResult(read)};
  }
  text.assign(bytes.begin(), bytes.end());
  return std::nullopt;
}

bool HasLine(std::string_view text, std::string_view wanted) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == wanted) return true;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

// The attributes lines missing from the file, added unless only checking.
int SetUpAttributes(const GitSetupRequest& request, const std::vector<std::string>& patterns,
                    const CliStreams& streams, bool& missing) {
  std::string text;
  if (const auto failure = ReadAttributes(text)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  std::string added;
  for (const std::string& pattern : patterns) {
    const std::string line = AttributesLine(pattern);
    if (HasLine(text, line) || HasLine(added, line)) continue;
    missing = true;
    streams.out << (request.check ? "missing: " : "added: ") << kAttributesFile << ": " << Printable(line) << '\n';
    added += line + '\n';
  }
  if (request.check || added.empty()) return kExitSuccess;
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += added;
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (const auto failure = WriteFileText(kAttributesFile, bytes, TextForm::Plain, 0, request.durability)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  return kExitSuccess;
}

int SetUpConfig(const GitSetupRequest& request, const CliStreams& streams, bool& missing) {
  const char* where = request.global ? "git config --global " : "git config ";
  for (const GitSetting& setting : kSettings) {
    bool has = false;
    if (const auto problem = HasSetting(request.global, setting, has)) {
      ReportProblem(streams.err, *problem);
      return kExitFailure;
    }
    if (has) continue;
    missing = true;
    streams.out << (request.check ? "missing: " : "set: ") << where << setting.name << " '" << setting.value
                << "'\n";
    if (request.check) continue;
    streams.out.flush();  // before git writes anything of its own
    const EditorOutcome outcome = RunProgram(GitConfig(request.global, {setting.name, setting.value}));
    if (!outcome.succeeded()) {
      ReportProblem(streams.err, DescribeGitEnd(outcome));
      return kExitFailure;
    }
  }
  return kExitSuccess;
}

}  // namespace

int RunGitSetup(const GitSetupRequest& request, const CliStreams& streams) {
  std::vector<std::string> patterns = request.patterns;
  if (patterns.empty()) patterns.push_back(kDefaultPattern);
  for (const std::string& pattern : patterns) {
    if (const std::string problem = PatternProblem(pattern); !problem.empty()) {
      ReportProblem(streams.err, "git-setup: " + problem);
      return kExitUsage;
    }
  }
  // The attributes go in a working tree: outside one git says so, and
  // nothing is written in a folder git does not look at.
  const EditorOutcome inside = RunProgram({"git", "rev-parse", "--is-inside-work-tree"}, ProgramOutput::Discarded);
  if (inside.kind != EditorOutcome::Kind::Exited) {
    ReportProblem(streams.err, DescribeGitEnd(inside));
    return kExitFailure;
  }
  if (inside.status != 0) {
    ReportProblem(streams.err, "git-setup: run it inside a git working tree, at its top");
    return kExitFailure;
  }
  bool missing = false;
  if (const int status = SetUpConfig(request, streams, missing); status != kExitSuccess) return status;
  if (const int status = SetUpAttributes(request, patterns, streams, missing); status != kExitSuccess) return status;
  return request.check && missing ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
