// get and set over the INI reader and writer, on a file's text in memory.
#include "Settings.h"

#include <string_view>

#include "ExitStatus.h"
#include "FileText.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec {

namespace {

// The line end of lines added to a file that has none yet: the one the
// private-profile services write, on every system alike.
constexpr std::string_view kNewFileLineEnd = "\r\n";

// How often a set starts again after another writer changed the file under
// it; each time, someone else's write finished in between.
constexpr int kSetAttempts = 100;

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

}  // namespace

int RunGet(const std::string& path, const std::optional<std::string>& section,
           const std::optional<std::string>& key, std::uint32_t scrambleKey, const CliStreams& streams) {
  FileText file;
  if (const auto failure = ReadFileText(path, streams.dataIn, scrambleKey, file)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  const std::string_view text = AsText(file.text);
  if (!section) {
    PrintLines(streams.out, IniSectionNames(text));
    return kExitSuccess;
  }
  if (!key) {
    const auto names = IniKeyNames(text, *section);
    if (!names) {
      ReportFailure(streams.err, {InputDisplayName(path), "no section [" + *section + "]"});
      return kExitFailure;
    }
    PrintLines(streams.out, *names);
    return kExitSuccess;
  }
  const auto value = IniGetValue(text, *section, *key);
  if (!value) {
    ReportFailure(streams.err, {InputDisplayName(path), "no key " + *key + " in section [" + *section + "]"});
    return kExitFailure;
  }
  streams.out << *value << '\n';
  return kExitSuccess;
}

int RunSet(const SetRequest& request, std::ostream& err) {
  if (const std::string refusal = IniSetRefusal(request.section, request.key, request.value);
      !refusal.empty()) {
    ReportProblem(err, "set: " + refusal);
    return kExitUsage;
  }
  // Another writer's change that lands between the read and the write (a
  // second set, an edit, an encode) is not overwritten: the write notices it
  // and the setting is made again, on their text.
  for (int attempt = 1;; ++attempt) {
    FileText file;
    if (const auto failure = ReadFileText(request.path, Stream::StandardInput(), request.scrambleKey, file)) {
      ReportFailure(err, *failure);
      return kExitFailure;
    }
    const std::string changed =
        IniSetValue(AsText(file.text), request.section, request.key, request.value, kNewFileLineEnd);
    if (changed == AsText(file.text)) return kExitSuccess;  // already so: the file stays untouched
    const std::vector<std::uint8_t> bytes(changed.begin(), changed.end());
    bool changedMeanwhile = false;
    const auto failure = WriteFileText(request.path, bytes, file.form, request.scrambleKey, request.durability,
                                       &file.seen, &changedMeanwhile);
    if (!failure) return kExitSuccess;
    if (!changedMeanwhile || attempt == kSetAttempts) {
      ReportFailure(err, *failure);
      return kExitFailure;
    }
  }
}

}  // namespace cfgcodec
