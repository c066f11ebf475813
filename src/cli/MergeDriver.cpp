// merge-driver: the three versions decoded in memory, each text copied into a
// private temporary file that `git merge-file` merges line by line, and the
// merged text (conflict markers and all) written over the current version in
// its form. The temporary copies hold decoded text: they are their owner's
// alone and are removed on every way out.
#include "MergeDriver.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Editor.h"
#include "ExitStatus.h"
#include "FileText.h"
#include "MemoryGuard.h"
#include "Messages.h"
#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/SystemError.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec {

namespace {

constexpr char kTemporaryPrefix[] = "cfgcodec-merge-";
constexpr char kTemporarySuffix[] = ".ini";
// git merge-file's status past which it reports an error rather than a
// count of conflicts (it exits with -1).
constexpr std::uint32_t kMostConflicts = 127;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One version as read: its text and the form it was stored in.
struct Version {
  std::vector<std::uint8_t> text;
  TextForm form = TextForm::Plain;
  TargetExpectation seen;
};

// A version's text, decoded when it is encoded. A file without the signature
// (an empty one too, as git gives for a version that did not exist) is
// plain; a damaged encoded one is refused: merging it would spread garbage.
// So is one with a line longer than get reads, found as the text streams in,
// before more of it than the limit is held.
std::optional<CliFailure> ReadVersion(const std::string& path, std::uint32_t key, Version& version) {
  IniLineLengthScan lengths;
  const ChunkSink measure = FeedingScan(lengths);
  auto failure = ScanNamedFileText(
      path, key,
      [&](const std::uint8_t* data, std::size_t size) {
        if (const int stop = measure(data, size); stop != 0) return stop;
        version.text.insert(version.text.end(), data, data + size);
        return 0;
      },
      &version.form, &version.seen);
  failure = ScanOutcome(path, lengths, std::move(failure));
  if (failure) version.text.clear();
  return failure;
}

// A private temporary copy of a text, removed when it goes out of scope.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    int error = 0;
    if (!path_.empty()) RemoveFile(path_, error);
  }

  // False with the system's error code in `error`.
  bool Make(const std::string& folder, const std::vector<std::uint8_t>& text, int& error) {
    std::optional<std::string> made = platform::CreatePrivateFile(folder, kTemporaryPrefix, kTemporarySuffix, text, error);
    if (made) path_ = std::move(*made);
    return made.has_value();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The label git merge-file puts on a side's markers. A git too old to know
// %S, %X and %Y passes them on as they are; the argument's name stands in then.
std::string Label(const std::optional<std::string>& given, const char* placeholder, const std::string& fallback) {
  return given && *given != placeholder ? *given : fallback;
}

std::string DescribeGitEnd(const EditorOutcome& outcome) {
  switch (outcome.kind) {
    case EditorOutcome::Kind::NotStarted:
      return "cannot run git merge-file: " + platform::SystemErrorText(outcome.error);
    case EditorOutcome::Kind::Signalled:
      return "git merge-file was ended by signal " + std::to_string(outcome.status);
    case EditorOutcome::Kind::Unknown:
      return "how git merge-file ended is unknown (" + platform::SystemErrorText(outcome.error) + ")";
    case EditorOutcome::Kind::Exited:
      break;
  }
  return "git merge-file failed (exit status " + std::to_string(outcome.status) + ")";
}

// Merges the texts with git merge-file; `merged` gets the result and
// `conflicts` whether it holds conflict markers.
std::optional<CliFailure> MergeTexts(const MergeRequest& request, const std::array<const Version*, 3>& versions,
                                     std::vector<std::uint8_t>& merged, bool& conflicts) {
  const std::string subject = InputDisplayName(request.path.value_or(request.current));
  const std::string folder = platform::TemporaryFolder();
  std::array<PrivateCopy, 3> copies;  // current, base, other
  for (std::size_t i = 0; i < copies.size(); ++i) {
    int error = 0;
    if (!copies[i].Make(folder, versions[i]->text, error))
      return CliFailure{folder, "cannot create a temporary file to merge in: " + platform::SystemErrorText(error)};
  }
  std::vector<std::string> words = {"git", "merge-file", "-q",
                                    "-L", Label(request.labels[0], "%S", request.current),
                                    "-L", Label(request.labels[1], "%X", request.base),
                                    "-L", Label(request.labels[2], "%Y", request.other)};
  if (request.markerSize) words.push_back("--marker-size=" + *request.markerSize);
  for (const PrivateCopy& copy : copies) words.push_back(copy.path());

  const EditorOutcome outcome = RunProgram(words);
  if (outcome.kind != EditorOutcome::Kind::Exited || outcome.status > kMostConflicts)
    return CliFailure{subject, DescribeGitEnd(outcome)};
  conflicts = outcome.status != 0;
  if (const CodecResult read = ReadWholeFile(copies[0].path().c_str(), merged); !read.ok())
    return CliFailure{copies[0].path(), DescribeCodecResult(read)};
  return std::nullopt;
}

int Merge(const MergeRequest& request, std::ostream& err) {
  Version base, current, other;
  for (const auto& [path, version] : {std::pair{&request.base, &base}, std::pair{&request.current, &current},
                                      std::pair{&request.other, &other}}) {
    if (const auto failure = ReadVersion(*path, request.key, *version)) {
      ReportFailure(err, *failure);
      return kExitTrouble;
    }
  }
  std::vector<std::uint8_t> merged;
  bool conflicts = false;
  if (const auto failure = MergeTexts(request, {&current, &base, &other}, merged, conflicts)) {
    ReportFailure(err, *failure);
    return kExitTrouble;
  }
  if (const auto failure = WriteFileText(request.current, merged, current.form, request.key, request.durability,
                                         &current.seen)) {
    ReportFailure(err, *failure);
    return kExitTrouble;
  }
  if (!conflicts) return kExitSuccess;
  ReportFailure(err, {InputDisplayName(request.path.value_or(request.current)),
                      "conflicting changes, marked in the merged text; resolve them with cfgcodec edit"});
  return kExitFailure;
}

}  // namespace

bool ReadMergeOptions(const std::vector<std::string>& rest, MergeRequest& request, std::string& problem) {
  std::size_t next = 0;
  if (next < rest.size() && AllDigits(rest[next])) request.markerSize = rest[next++];
  const std::size_t left = rest.size() - next;
  if (left != 0 && left != 1 && left != 3 && left != 4) {
    problem = "merge-driver: after %O %A %B come [%L] [%P] [%S %X %Y]; " + std::to_string(rest.size()) +
              " more arguments fit none of those";
    return false;
  }
  if (left == 1 || left == 4) request.path = rest[next++];
  if (left >= 3)
    for (auto& label : request.labels) label = rest[next++];
  return true;
}

int RunMergeDriver(const MergeRequest& request, std::ostream& err) {
  return WithinMemory(err, InputDisplayName(request.current), [&] { return Merge(request, err); }, kExitTrouble);
}

}  // namespace cfgcodec
