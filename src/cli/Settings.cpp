// get and set over the INI line reader, on a file's text streamed chunk by
// chunk: memory holds a chunk, a line and the answer, not the file.
#include "Settings.h"

#include <string_view>

#include "ExitStatus.h"
#include "FileText.h"
#include "MemoryGuard.h"
#include "cfgcodec/ini/IniScan.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec {

namespace {

// The line end of lines added to a file that has none yet: the one the
// private-profile services write, on every system alike.
constexpr std::string_view kNewFileLineEnd = "\r\n";

// How often a set starts again after another writer changed the file under
// it; each time, someone else's write finished in between.
constexpr int kSetAttempts = 100;

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

// Feeds `scan` the text of `path`, line by line as it is read.
std::optional<CliFailure> Scan(const std::string& path, Stream dataIn, std::uint32_t key, IniScan& scan,
                               TextFingerprint* fingerprint = nullptr, TextForm* form = nullptr,
                               TargetExpectation* seen = nullptr) {
  const auto failure = ScanFileText(
      path, dataIn, key,
      [&](const std::uint8_t* data, std::size_t size) {
        scan.Feed({reinterpret_cast<const char*>(data), size});
        if (fingerprint != nullptr) fingerprint->Add(data, size);
        return 0;
      },
      form, seen);
  scan.Finish();
  return failure;
}

int Get(const std::string& path, const std::optional<std::string>& section, const std::optional<std::string>& key,
        std::uint32_t scrambleKey, const CliStreams& streams) {
  // Nothing is printed before the whole file is read: a damaged encoded file
  // is known only at its end, and then nothing of it may show.
  if (!section) {
    IniSectionNamesScan scan;
    if (const auto failure = Scan(path, streams.dataIn, scrambleKey, scan)) {
      ReportFailure(streams.err, *failure);
      return kExitFailure;
    }
    PrintLines(streams.out, scan.names());
    return kExitSuccess;
  }
  if (!key) {
    IniKeyNamesScan scan(*section);
    if (const auto failure = Scan(path, streams.dataIn, scrambleKey, scan)) {
      ReportFailure(streams.err, *failure);
      return kExitFailure;
    }
    if (!scan.names()) {
      ReportFailure(streams.err, {InputDisplayName(path), "no section [" + *section + "]"});
      return kExitFailure;
    }
    PrintLines(streams.out, *scan.names());
    return kExitSuccess;
  }
  IniValueScan scan(*section, *key);
  if (const auto failure = Scan(path, streams.dataIn, scrambleKey, scan)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  if (!scan.value()) {
    ReportFailure(streams.err, {InputDisplayName(path), "no key " + *key + " in section [" + *section + "]"});
    return kExitFailure;
  }
  streams.out << *scan.value() << '\n';
  return kExitSuccess;
}

// Two passes: the first finds where the change goes, the second streams the
// changed text into the file's replacement.
int Set(const SetRequest& request, std::ostream& err) {
  // Another writer's change that lands between the scan and the write (a
  // second set, an edit, an encode) is not overwritten: the write notices it
  // and the setting is made again, on their text.
  for (int attempt = 1;; ++attempt) {
    IniSetScan scan(request.section, request.key, request.value, kNewFileLineEnd);
    TextFingerprint scanned;
    TextForm form = TextForm::Plain;
    TargetExpectation seen;
    if (const auto failure =
            Scan(request.path, Stream::StandardInput(), request.scrambleKey, scan, &scanned, &form, &seen)) {
      ReportFailure(err, *failure);
      return kExitFailure;
    }
    std::optional<IniEdit> edit = scan.edit();
    if (!edit) return kExitSuccess;  // already so: the file stays untouched
    const TextChange change{edit->begin, edit->end, std::move(edit->insert)};
    bool changedMeanwhile = false;
    const auto failure = ChangeFileText(request.path, request.scrambleKey, request.durability, form, change,
                                        scanned, seen, changedMeanwhile);
    if (!failure) return kExitSuccess;
    if (!changedMeanwhile || attempt == kSetAttempts) {
      ReportFailure(err, *failure);
      return kExitFailure;
    }
  }
}

}  // namespace

int RunGet(const std::string& path, const std::optional<std::string>& section,
           const std::optional<std::string>& key, std::uint32_t scrambleKey, const CliStreams& streams) {
  return WithinMemory(streams.err, InputDisplayName(path),
                      [&] { return Get(path, section, key, scrambleKey, streams); });
}

int RunSet(const SetRequest& request, std::ostream& err) {
  if (const std::string refusal = IniSetRefusal(request.section, request.key, request.value);
      !refusal.empty()) {
    ReportProblem(err, "set: " + refusal);
    return kExitUsage;
  }
  return WithinMemory(err, InputDisplayName(request.path), [&] { return Set(request, err); });
}

}  // namespace cfgcodec
