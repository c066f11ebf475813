// get, set and unset over the INI line reader, on a file's text streamed chunk by
// chunk: memory holds a chunk, a line and the answer, not the file.
#include "Settings.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ConflictGuard.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "IniFileText.h"
#include "MemoryGuard.h"
#include "cfgcodec/ini/IniScan.h"
#include "cfgcodec/ini/IniText.h"

namespace cfgcodec {

namespace {

// The line end of lines added to a file that has none yet: the one the
// private-profile services write, on every system alike.
constexpr std::string_view kNewFileLineEnd = "\r\n";

// How often a set or unset starts again after another writer changed the
// file under it; each time, someone else's write finished in between.
constexpr int kSetAttempts = 100;

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << '\n';
}

// What a reading of a file's settings came to.
struct Reading {
  std::optional<CliFailure> failure;
  bool conflict = false;  // with a failure: the text holds conflict markers
};

// Feeds `scan`, made afresh from `args` for each reading, the decoded text
// of `path`, line by line as it is read; a line longer than the limit is
// refused, and so is a text with conflict markers.
template <typename IniScanType, typename... Args>
Reading Scan(const std::string& path, Stream dataIn, std::uint32_t key, const IniCodePage* codePage,
             std::optional<IniScanType>& scan, const Args&... args) {
  Reading reading;
  reading.failure = ScanIniText(path, dataIn, key, codePage, [&]() -> IniScan& { return scan.emplace(args...); },
                                nullptr, &reading.conflict);
  return reading;
}

// Reports a reading's failure; its exit status, or nullopt when it read.
std::optional<int> Refused(const Reading& reading, std::ostream& err) {
  if (!reading.failure) return std::nullopt;
  ReportFailure(err, *reading.failure);
  return reading.conflict ? kExitConflict : kExitFailure;
}

int Get(const std::string& path, const std::optional<std::string>& section, const std::optional<std::string>& key,
        std::uint32_t scrambleKey, const IniCodePage* codePage, const CliStreams& streams) {
  // Nothing is printed before the whole file is read: a damaged encoded file
  // is known only at its end, and then nothing of it may show.
  if (!section) {
    std::optional<IniSectionNamesScan> scan;
    if (const auto status = Refused(Scan(path, streams.dataIn, scrambleKey, codePage, scan), streams.err))
      return *status;
    PrintLines(streams.out, scan->names());
    return kExitSuccess;
  }
  if (!key) {
    std::optional<IniKeyNamesScan> scan;
    if (const auto status = Refused(Scan(path, streams.dataIn, scrambleKey, codePage, scan, *section), streams.err))
      return *status;
    if (!scan->names()) {
      ReportFailure(streams.err, {InputDisplayName(path), "no section [" + *section + "]"});
      return kExitFailure;
    }
    PrintLines(streams.out, *scan->names());
    return kExitSuccess;
  }
  std::optional<IniValueScan> scan;
  if (const auto status = Refused(Scan(path, streams.dataIn, scrambleKey, codePage, scan, *section, *key), streams.err))
    return *status;
  if (!scan->value()) {
    ReportFailure(streams.err, {InputDisplayName(path), "no key " + *key + " in section [" + *section + "]"});
    return kExitFailure;
  }
  streams.out << *scan->value() << '\n';
  return kExitSuccess;
}

// One change of a set or unset, found by a scan of the text that the changes
// before it left.
class Step {
 public:
  virtual ~Step() = default;
  // A fresh scan for the next pass.
  virtual IniScan& Start() = 0;
  // After the pass: the change, or nullopt when there is none to make.
  virtual std::optional<IniEdit> Edit() const = 0;
  // Why a step without a change fails the command; empty when it does not.
  virtual std::string Missing() const { return {}; }
};

class SetStep : public Step {
 public:
  explicit SetStep(const IniSetting& setting) : setting_(setting) {}
  IniScan& Start() override {
    return scan_.emplace(setting_.section, setting_.key, setting_.value, kNewFileLineEnd);
  }
  std::optional<IniEdit> Edit() const override { return scan_->edit(); }

 private:
  const IniSetting& setting_;
  std::optional<IniSetScan> scan_;
};

class UnsetStep : public Step {
 public:
  explicit UnsetStep(const UnsetRequest& request) : request_(request) {}
  IniScan& Start() override {
    std::optional<std::string_view> key;
    if (request_.key) key = *request_.key;
    return scan_.emplace(request_.section, key);
  }
  std::optional<IniEdit> Edit() const override { return scan_->edit(); }
  std::string Missing() const override {
    if (!scan_->sectionFound() || !request_.key) return "no section [" + request_.section + "]";
    return "no key " + *request_.key + " in section [" + request_.section + "]";
  }

 private:
  const UnsetRequest& request_;
  std::optional<IniUnsetScan> scan_;
};

struct Target {
  const std::string& path;
  std::uint32_t scrambleKey;
  Durability durability;
  const IniCodePage* codePage;
};

// What the passes over the file found: the changes, in order, in the text
// as the INI reader sees it (UTF-8), how that text was read, and the file's
// bytes they were found in.
struct Found {
  std::vector<TextChange> changes;
  TextFingerprint scanned;
  TextForm form = TextForm::Plain;
  IniReading reading;
  TargetExpectation seen;
  bool changedMeanwhile = false;  // the passes did not all read the same text
  bool conflict = false;          // the text holds conflict markers: nothing is changed
};

// One pass per step, each reading the file through the changes found before
// it. A failure (unreadable, damaged, not sound in its encoding, a step's
// Missing(), a change the file's encoding cannot hold) ends the search. A
// file that turns out not to be UTF-8 in the first pass is read again in the
// code page from the start.
std::optional<CliFailure> FindChanges(const Target& target, std::vector<std::unique_ptr<Step>>& steps, Found& found) {
  const IniCodePage* readIn = nullptr;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    IniScan& scan = steps[i]->Start();
    // The first pass reads the file as it is: that is where markers count.
    ConflictMarkerWatch watch;
    ChangedText through(found.changes, i == 0 ? WatchingConflicts(watch, FeedingScan(scan)) : FeedingScan(scan));
    IniDecoder decoder(readIn);
    DecodingSink decoded(decoder, [&through](std::string_view utf8) {
      return through.Write(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    });
    TextFingerprint read;
    TextForm form = TextForm::Plain;
    const auto failure = ScanFileText(
        target.path, Stream::StandardInput(), target.scrambleKey,
        [&](const std::uint8_t* data, std::size_t size) {
          read.Add(data, size);
          return decoded(data, size);
        },
        &form, &found.seen);
    decoded.Finish();
    through.Finish();
    scan.Finish();
    watch.Finish();
    if (auto refused = ScanOutcome(target.path, scan, failure)) return refused;
    if (decoder.fault()) return CliFailure{InputDisplayName(target.path), *decoder.fault()};
    if (watch.found()) {
      found.conflict = true;
      return ConflictFailure(target.path);
    }
    if (i == 0) {
      found.scanned = read;
      found.form = form;
      found.reading = decoder.Settled(target.codePage);
      if (found.reading != decoder.reading()) {
        readIn = found.reading.codePage;
        i = static_cast<std::size_t>(-1);  // the first step again, in the code page
        continue;
      }
    } else if (read != found.scanned || form != found.form) {
      // Another writer's change landed between two passes: the changes found
      // so far belong to the text before it.
      found.changedMeanwhile = true;
      return CliFailure{InputDisplayName(target.path), DescribeCodecResult({CodecStatus::InputChanged, 0})};
    }
    std::optional<IniEdit> edit = steps[i]->Edit();
    if (!edit) {
      if (std::string missing = steps[i]->Missing(); !missing.empty())
        return CliFailure{InputDisplayName(target.path), std::move(missing)};
      continue;  // already so
    }
    if (std::string refusal = IniEncodingRefusal(edit->insert, found.reading); !refusal.empty())
      return CliFailure{InputDisplayName(target.path), std::move(refusal)};
    found.changes.push_back({edit->begin, edit->end, std::move(edit->insert)});
  }
  return std::nullopt;
}

// Passes that find where each change goes, then one more that streams the
// changed text into the file's replacement.
int Change(const Target& target, std::vector<std::unique_ptr<Step>>& steps, std::ostream& err) {
  // Another writer's change that lands between the passes or before the
  // write (a second set, an edit, an encode) is not overwritten: the passes
  // or the write notice it and the changes are found again, on their text.
  // A pass never reads such a change half-made: it waits for a rewrite in
  // place under way (ScanFileText and ChangeFileText hold the file's lock
  // shared while they read).
  for (int attempt = 1;; ++attempt) {
    Found found;
    auto failure = FindChanges(target, steps, found);
    if (!failure) {
      if (found.changes.empty()) return kExitSuccess;  // already so: the file stays untouched
      failure = ChangeFileText(target.path, target.scrambleKey, target.durability, found.form, found.reading,
                               found.changes, found.scanned, found.seen, found.changedMeanwhile);
      if (!failure) return kExitSuccess;
    }
    if (!found.changedMeanwhile || attempt == kSetAttempts) {
      ReportFailure(err, *failure);
      return found.conflict ? kExitConflict : kExitFailure;
    }
  }
}

}  // namespace

int RunGet(const std::string& path, const std::optional<std::string>& section,
           const std::optional<std::string>& key, std::uint32_t scrambleKey, const IniCodePage* codePage,
           const CliStreams& streams) {
  return WithinMemory(streams.err, InputDisplayName(path),
                      [&] { return Get(path, section, key, scrambleKey, codePage, streams); });
}

int RunSet(const SetRequest& request, std::ostream& err) {
  // Every setting is checked before the file is even read.
  for (const IniSetting& setting : request.settings) {
    if (const std::string refusal = IniSetRefusal(setting.section, setting.key, setting.value);
        !refusal.empty()) {
      ReportProblem(err, "set: " + refusal);
      return kExitUsage;
    }
  }
  return WithinMemory(err, InputDisplayName(request.path), [&] {
    std::vector<std::unique_ptr<Step>> steps;
    for (const IniSetting& setting : request.settings) steps.push_back(std::make_unique<SetStep>(setting));
    return Change({request.path, request.scrambleKey, request.durability, request.codePage}, steps, err);
  });
}

int RunUnset(const UnsetRequest& request, std::ostream& err) {
  // Names that set refuses can never be found, as no reading would see them.
  if (const std::string refusal = IniSetRefusal(request.section, request.key.value_or("k"), "");
      !refusal.empty()) {
    ReportProblem(err, "unset: " + refusal);
    return kExitUsage;
  }
  return WithinMemory(err, InputDisplayName(request.path), [&] {
    std::vector<std::unique_ptr<Step>> steps;
    steps.push_back(std::make_unique<UnsetStep>(request));
    return Change({request.path, request.scrambleKey, request.durability, request.codePage}, steps, err);
  });
}

}  // namespace cfgcodec
