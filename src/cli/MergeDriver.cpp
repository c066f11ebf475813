// merge-driver: the three versions decoded in memory, merged there by
// setting (IniMerge.h), and the merged text (conflict markers and all)
// written over the current version in its form by the file layer's safe
// replacement. No decoded text ever reaches the disk but as that result, and
// no other program is run here (git may be asked its conflict style, by
// GitConflictStyle.h, when there are conflicts to mark).
#include "MergeDriver.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ExitStatus.h"
#include "FileText.h"
#include "MemoryGuard.h"
#include "Messages.h"
#include "cfgcodec/ini/IniMerge.h"

namespace cfgcodec {

namespace {

// The longest conflict marker drawn: git's %L is the size of its own
// markers, a small number; a larger one is taken as this, and 0 as git's
// default, as git merge-file takes them.
constexpr std::size_t kMostMarker = 1024;
constexpr std::size_t kDefaultMarker = 7;

std::size_t MarkerSize(const std::string& digits) {
  std::size_t size = 0;
  for (const char c : digits) {
    size = size * 10 + static_cast<std::size_t>(c - '0');
    if (size > kMostMarker) return kMostMarker;
  }
  return size == 0 ? kDefaultMarker : size;
}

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

// The label on a side's markers. A git too old to know %S, %X and %Y passes
// them on as they are; the side's plain name stands in then.
std::string Label(const std::optional<std::string>& given, const char* placeholder, const char* fallback) {
  return given && *given != placeholder ? *given : fallback;
}

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int Merge(const MergeRequest& request, std::ostream& err) {
  Version base, current, other;
  // git's version files have names of its own making (.merge_file_WL3MnH): a
  // failure names the file as the repository knows it, and the side.
  const std::string subject = InputDisplayName(request.path.value_or(request.current));
  for (const auto& [path, version, side] :
       {std::tuple{&request.base, &base, "base"}, std::tuple{&request.current, &current, "ours"},
        std::tuple{&request.other, &other, "theirs"}}) {
    if (auto failure = ReadVersion(*path, request.key, *version)) {
      ReportFailure(err, {subject, std::string("the ") + side + " version: " + failure->reason});
      return kExitTrouble;
    }
  }
  MergeMarkers markers;
  markers.ours = Label(request.labels[0], "%S", "ours");
  markers.base = Label(request.labels[1], "%X", "base");
  markers.theirs = Label(request.labels[2], "%Y", "theirs");
  if (request.markerSize) markers.size = MarkerSize(*request.markerSize);
  // The style changes how a conflict is marked, never whether there is one.
  IniMergeResult result = IniMerge(AsText(base.text), AsText(current.text), AsText(other.text), markers);
  if (result.conflicts != 0 && request.keepBase && request.keepBase()) {
    markers.keepBase = true;
    result = IniMerge(AsText(base.text), AsText(current.text), AsText(other.text), markers);
  }
  std::vector<std::uint8_t>().swap(base.text);
  std::vector<std::uint8_t>().swap(other.text);
  const std::vector<std::uint8_t> merged(result.text.begin(), result.text.end());
  std::string().swap(result.text);
  const bool conflicts = result.conflicts != 0;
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
