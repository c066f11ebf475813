// A batch's plan (see BatchPlan.h): the walk, the output of each file, and the
// checks that no output is named twice or read as another file's input, made
// on absolute names with links resolved as far as they exist.
#include "BatchPlan.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Messages.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

using platform::NarrowFromPath;
using platform::PathFromNarrow;

namespace {

namespace fs = std::filesystem;

// The absolute form of `path` with links resolved as far as it exists.
std::string KeyOf(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::weakly_canonical(PathFromNarrow(path), error);
  return error ? NarrowFromPath(fs::absolute(PathFromNarrow(path), error).lexically_normal())
               : NarrowFromPath(full);
}

std::string KeyBelow(const std::string& rootKey, const std::string& relative) {
  return NarrowFromPath((PathFromNarrow(rootKey) / PathFromNarrow(relative)).lexically_normal());
}

// Whether `inner` is `outer` or lies below it (both keys).
bool Inside(const std::string& inner, const std::string& outer) {
  const fs::path rel = PathFromNarrow(inner).lexically_relative(PathFromNarrow(outer));
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

Collector::Collector(const BatchRequest& request, Reporter& reporter)
    : request_(request), reporter_(reporter), jobs_(request.outputDir), excludes_(request.excludes) {
  if (request.outputDir) dirKey_ = KeyOf(*request.outputDir);
}

bool Collector::RefuseOutputInside(const std::string& walked) {
  std::error_code error;
  if (!request_.recursive || !request_.outputDir || !fs::is_directory(fs::status(PathFromNarrow(walked), error)) ||
      !Inside(dirKey_, KeyOf(walked)))
    return false;
  ReportFailure(usage_, {*request_.outputDir, "is inside " + NameInMessage(walked) +
                                                  ", a folder being walked; choose an output folder outside it"});
  return true;
}

bool Collector::Collect() {
  for (const std::string& input : request_.inputs)
    if (RefuseOutputInside(input)) return false;
  for (const std::string& name : request_.listed)
    if (RefuseOutputInside(name)) return false;
  CollectInputs();
  CollectListed();
  return CheckOutputs();
}

void Collector::CollectInputs() {
  for (const std::string& input : request_.inputs) {
    std::error_code error;
    const bool walk = request_.recursive && fs::is_directory(fs::status(PathFromNarrow(input), error));
    if (walk) {
      // A folder link named on the command line is walked: it was asked for.
      WalkedFolder root;
      if (const CodecResult opened = root.Open(input); !opened.ok()) {
        reporter_.Failure({input, "cannot read the folder: " + platform::SystemErrorText(opened.systemError)});
        continue;
      }
      roots_.push_back(std::move(root));
      rootKeys_.push_back(KeyOf(input));
      Walk(input, "", static_cast<std::uint32_t>(rootKeys_.size() - 1));
    } else if (fs::is_directory(fs::status(PathFromNarrow(input), error))) {
      reporter_.Failure({input, "is a folder; give -r to do the files in it"});
    } else {
      Add(input, input.substr(platform::FolderPart(input).size()), kOwnKey);
    }
  }
}

void Collector::Add(const std::string& input, const std::string& relative, std::uint32_t root, bool link) {
  jobs_.Add(input, static_cast<std::uint32_t>(input.size() - relative.size()), root, link);
}

std::string Collector::InputKey(const Job& job) const {
  if (job.root == kOwnKey || job.link) return KeyOf(job.input);
  return KeyBelow(rootKeys_[job.root], job.input.substr(job.relAt));
}

std::string Collector::OutputKey(const Job& job) const {
  return request_.inPlace ? InputKey(job) : KeyBelow(dirKey_, job.input.substr(job.relAt));
}

namespace {

// The entry's own type (a link stays a link) as the folder's listing told it,
// so that a walk asks nothing per file where the file system says the type;
// elsewhere the entry is looked at.
fs::file_type ListedType(const fs::directory_entry& entry, std::error_code& error) {
  if (entry.is_symlink(error)) return fs::file_type::symlink;
  if (!error && entry.is_directory(error)) return fs::file_type::directory;
  if (!error && entry.is_regular_file(error)) return fs::file_type::regular;
  return error ? fs::file_type::none : entry.symlink_status(error).type();
}

}  // namespace

void Collector::Walk(const std::string& folder, const std::string& relative, std::uint32_t root) {
  // The names one after another in one string, not a string each: a folder
  // of a million files costs little more than its names while it is sorted.
  struct Entry {
    std::size_t at;
    std::size_t size;
    fs::file_type type;
  };
  std::error_code error;
  std::string names;
  std::vector<Entry> entries;
  fs::directory_iterator it(PathFromNarrow(folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = NarrowFromPath(it->path().filename());
    entries.push_back({names.size(), name.size(), ListedType(*it, error)});
    names += name;
  }
  if (error) {
    reporter_.Failure({folder, "cannot read the folder: " + error.message()});
    return;
  }
  const auto nameOf = [&names](const Entry& entry) { return std::string_view(names).substr(entry.at, entry.size); };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
  for (const Entry& entry : entries) {
    const std::string rel = platform::JoinPath(relative, nameOf(entry));
    // An excluded folder is not walked at all.
    if (!excludes_.Excludes(rel)) AddFound(platform::JoinPath(folder, nameOf(entry)), rel, entry.type, root);
  }
}

void Collector::AddFound(const std::string& path, const std::string& rel, fs::file_type type, std::uint32_t root) {
  if (type == fs::file_type::directory) {
    Walk(path, rel, root);
  } else if (type == fs::file_type::symlink) {
    // Whoever can write in the tree may have put it there. Followed, a
    // link to a folder could also lead round in a circle.
    if (!request_.followLinks)
      reporter_.Note({path, "is a symbolic link; skipped (give --follow-links to read links to files)"});
    else if (IsFolder(path))
      reporter_.Note({path, "is a symbolic link to a folder; skipped (links to folders are not walked)"});
    else
      Add(path, rel, root, true);
  } else {
    // Devices, FIFOs and sockets too: the file layer refuses each on its own.
    Add(path, rel, root);
  }
}

// --files-from's names count as found in a walk of the working folder: links
// are skipped (or, with --follow-links, links to files read), a folder is
// walked with -r (skipped with a line without it), and a relative name keeps its path under --output-dir. A
// relative name is opened from the working folder through no link, like any
// walked file; an absolute name, or one that climbs out with "..", cannot be,
// and is opened by its name (the folders on its way followed), its output
// under --output-dir taking only its name.
void Collector::CollectListed() {
  for (const std::string& name : request_.listed) AddListed(name);
}

void Collector::AddListed(const std::string& name) {
  const fs::path normal = PathFromNarrow(name).lexically_normal();
  // On Windows "\x" (from the drive's root) and "C:x" count as relative, yet lie
  // elsewhere than below the working folder.
  const bool beneath = normal.is_relative() && !normal.has_root_name() && !normal.has_root_directory() &&
                       !normal.empty() && *normal.begin() != "..";
  std::string rel = beneath ? NarrowFromPath(normal) : std::string(platform::NamePart(name));
  if (rel == ".") rel.clear();
  while (!rel.empty() && platform::IsPathSeparator(rel.back())) rel.pop_back();
  if (!rel.empty() && excludes_.Excludes(beneath ? rel : name)) return;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(PathFromNarrow(name), error);
  const fs::file_type type = error ? fs::file_type::not_found : status.type();
  if (type == fs::file_type::directory && !request_.recursive) {
    // As a link met in a walk: `find` lists the folders too.
    reporter_.Note({beneath ? (rel.empty() ? "." : rel) : name, "is a folder; skipped (give -r to walk it)"});
  } else if (!beneath) {
    if (type == fs::file_type::symlink && !request_.followLinks)
      reporter_.Note({name, "is a symbolic link; skipped (give --follow-links to read links to files)"});
    else if (type == fs::file_type::directory || (type == fs::file_type::symlink && IsFolder(name)))
      reporter_.Failure({name, "is a folder outside the working folder; list its files instead"});
    else
      Add(name, rel, kOwnKey);
  } else if (const std::uint32_t root = WorkingFolderRoot(); root != kOwnKey) {
    AddFound(rel.empty() ? "." : rel, rel, type, root);
  }
}

std::uint32_t Collector::WorkingFolderRoot() {
  if (workingRoot_ != kOwnKey) return workingRoot_;
  WalkedFolder root;
  if (const CodecResult opened = root.Open("."); !opened.ok()) {
    reporter_.Failure({".", "cannot read the folder: " + platform::SystemErrorText(opened.systemError)});
    return kOwnKey;
  }
  roots_.push_back(std::move(root));
  rootKeys_.push_back(KeyOf("."));
  workingRoot_ = static_cast<std::uint32_t>(rootKeys_.size() - 1);
  return workingRoot_;
}

namespace {

std::uint64_t HashOf(const std::string& key) { return std::hash<std::string_view>()(key); }

// The number of times `hash` is in the sorted `hashes`, from `at` on; `at`
// moves past them.
std::size_t CountFrom(const std::vector<std::uint64_t>& hashes, std::size_t& at, std::uint64_t hash) {
  while (at < hashes.size() && hashes[at] < hash) ++at;
  const std::size_t first = at;
  while (at < hashes.size() && hashes[at] == hash) ++at;
  return at - first;
}

}  // namespace

// Only a 64-bit hash of each input's and output's name is kept, sorted, so
// that a million files cost 16 bytes each here rather than a name. The
// hashes that may clash (an output met twice, or as another file's input)
// are then looked at again on the names themselves: usually none.
bool Collector::CheckOutputs() {
  std::vector<std::uint64_t> outputs, inputs, own;  // own: an output that is its own input
  outputs.reserve(jobs_.size());
  if (!request_.inPlace) inputs.reserve(jobs_.size());
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    const Job job = jobs_[i];
    const std::uint64_t input = HashOf(InputKey(job));
    if (request_.inPlace) {
      // Each output is its own input: another file's input is then another
      // file's output too, which the first check finds.
      outputs.push_back(input);
      continue;
    }
    const std::uint64_t output = HashOf(OutputKey(job));
    outputs.push_back(output);
    inputs.push_back(input);
    if (output == input) own.push_back(output);
  }
  std::sort(outputs.begin(), outputs.end());
  std::sort(inputs.begin(), inputs.end());
  std::sort(own.begin(), own.end());
  std::vector<std::uint64_t> clashing;
  std::size_t inputAt = 0, ownAt = 0;
  for (std::size_t at = 0; at < outputs.size();) {
    const std::uint64_t hash = outputs[at];
    const std::size_t times = CountFrom(outputs, at, hash);
    // Pairs of an output and another file's input with this hash.
    const std::size_t read = times * CountFrom(inputs, inputAt, hash) - CountFrom(own, ownAt, hash);
    if (times > 1 || read > 0) clashing.push_back(hash);
  }
  if (clashing.empty()) return true;
  outputs = {};
  inputs = {};
  return !ReportClashes(clashing);
}

// The files whose hashes may clash, on their names: the same output twice,
// or an output that another file reads; true when any was. `clashing` is
// sorted.
bool Collector::ReportClashes(const std::vector<std::uint64_t>& clashing) {
  const auto suspect = [&](const std::string& key) {
    return std::binary_search(clashing.begin(), clashing.end(), HashOf(key));
  };
  std::unordered_map<std::string, std::size_t> outputs, inputs;  // the first file of each name
  bool refused = false;
  for (std::size_t i = 0; i < jobs_.size(); ++i)
    if (std::string key = InputKey(jobs_[i]); suspect(key)) inputs.emplace(std::move(key), i);
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    const Job job = jobs_[i];
    std::string key = OutputKey(job);
    if (!suspect(key)) continue;
    const auto [at, fresh] = outputs.emplace(key, i);
    if (!fresh) {
      ReportFailure(usage_, {job.output, "is the output of both " + NameInMessage(jobs_[at->second].input) +
                                             " and " + NameInMessage(job.input)});
      refused = true;
      continue;
    }
    const auto reader = inputs.find(key);
    if (reader != inputs.end() && reader->second != i) {
      ReportFailure(usage_, {job.output, "is the output of " + NameInMessage(job.input) + " and the input of " +
                                            NameInMessage(jobs_[reader->second].input)});
      refused = true;
    }
  }
  return refused;
}

CodecResult Collector::OpenInput(const Job& job, bool followLinks, OpenedInput& input) const {
  if (job.root == kOwnKey) return input.Open(job.input.c_str());
  return input.OpenBeneath(roots_[job.root], job.input.c_str() + job.relAt, followLinks);
}

}  // namespace cfgcodec
