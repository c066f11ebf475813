#include "GitConflictStyle.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec {

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// The style one file sets, if it sets one. git's syntax is near enough the
// INI rules for this one setting: `[merge]` then `conflictStyle = diff3`, an
// end-of-line comment after it.
std::optional<std::string> StyleIn(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path.c_str(), bytes).ok()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<std::string> value = IniGetValue(text, "merge", "conflictstyle");
  if (!value) return std::nullopt;
  return Lowered(value->substr(0, value->find_first_of(" \t#;")));
}

// The style `git -c merge.conflictStyle=...` passes on: 'merge.conflictstyle'='diff3'.
std::optional<std::string> StyleInParameters() {
  const std::optional<std::string> parameters = Environment("GIT_CONFIG_PARAMETERS");
  if (!parameters) return std::nullopt;
  const std::string lowered = Lowered(*parameters);
  constexpr std::string_view kName = "'merge.conflictstyle'='";
  const std::size_t at = lowered.rfind(kName);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + kName.size();
  const std::size_t end = lowered.find('\'', begin);
  return lowered.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// git's own answer: the style set, empty when none is; nothing when git could
// not be run or could not read its configuration.
std::optional<std::string> StyleFromGit() {
  const std::optional<GitConfigReply> reply = AskGitForConflictStyle();
  if (!reply) return std::nullopt;
  if (reply->status == 1) return std::string();  // set nowhere
  if (reply->status != 0) return std::nullopt;
  std::string_view value = reply->output;
  value = value.substr(0, value.find('\n'));
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  return Lowered(value);
}

// The style as read here from the files git reads, includes aside.
std::optional<std::string> StyleFromFiles() {
  std::vector<std::string> files;
  if (!Environment("GIT_CONFIG_NOSYSTEM")) files.push_back(Environment("GIT_CONFIG_SYSTEM").value_or("/etc/gitconfig"));
  if (const auto global = Environment("GIT_CONFIG_GLOBAL")) {
    files.push_back(*global);
  } else {
    if (const auto xdg = Environment("XDG_CONFIG_HOME")) files.push_back(*xdg + "/git/config");
    else if (const auto home = Environment("HOME")) files.push_back(*home + "/.config/git/config");
    if (const auto home = Environment("HOME")) files.push_back(*home + "/.gitconfig");
  }
  files.push_back(".git/config");
  std::optional<std::string> style;
  for (const std::string& file : files)
    if (auto found = StyleIn(file)) style = std::move(found);
  if (auto given = StyleInParameters()) style = std::move(given);
  return style;
}

}  // namespace

bool GitConflictsKeepBase() {
  std::optional<std::string> style = StyleFromGit();
  if (!style) style = StyleFromFiles();
  return style == "diff3" || style == "zdiff3";
}

}  // namespace cfgcodec
