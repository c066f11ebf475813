// The batch: collects the files (walking folders with -r), refuses what would
// make two files fight over one output, then works through the files in
// groups that fit the open-file limit. For each group the workers
//   1. write every temporary file (each output complete, nothing in place yet),
//   2. flush them side by side: each new file's writeback starts as soon as it
//      is written, and then many threads (more than the processors, as they
//      only wait for the disk) flush the group's files at once, so the
//      journal commits them in a few batches,
//   3. name and rename each (back to back, inside the file layer),
//   4. flush each folder that got new names, once.
// Nothing below a walked folder is followed: root walks folders that other
// users can write, and a link one of them put there could make it read, or
// rewrite, any file. Links met in the walk are skipped (or, with
// --follow-links, links to files read), and each file is opened from its
// walked folder through no link that appeared there since (the file layer's
// OpenInputFileBeneath).
// Flushes per file rather than syncfs(): syncfs writes back every program's
// dirty data on the file system, which can make one batch wait for another
// program's gigabytes, reports no writeback error before Linux 5.8, and
// covers one file system where a batch's outputs may span several.
#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cli/BatchSystem.h"
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/Transfer.h"
#include "codec/file/EncodedHeader.h"
#include "codec/file/FileIo.h"
#include "codec/file/StreamCodec.h"

namespace cfgcodec {

namespace {

namespace fs = std::filesystem;

// Kept small, as there is one per file: the absolute names that tell whether
// two jobs meet are worked out again when they are compared, not stored.
struct Job {
  std::string input;
  std::string output;
  std::uint32_t root;   // the walked folder it lies in, or kOwnKey
  std::uint32_t relAt;  // where its path below that folder (or its name) starts in `input`
  bool link = false;    // a link read with --follow-links: the file it names is its input
};

constexpr std::uint32_t kOwnKey = ~std::uint32_t{0};  // a named file: resolved itself

// Failure lines and the progress line share standard error: each line is
// written whole, and the progress line is wiped before another line.
class Reporter {
 public:
  explicit Reporter(std::ostream& err) : err_(err) {}

  void Failure(const CliFailure& failure) {
    Line(failure);
    std::lock_guard lock(mutex_);
    failed_ = true;
  }

  // A line about something left out on purpose: the run still succeeds.
  void Note(const CliFailure& why) { Line(why); }

  void Progress(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::string line = "\r" + text;
    if (text.size() < shown_) line.append(shown_ - text.size(), ' ');
    err_ << line << std::flush;
    shown_ = text.size();
  }

  void EndProgress() {
    std::lock_guard lock(mutex_);
    WipeProgress();
    err_.flush();
  }

  bool failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  void Line(const CliFailure& line) {
    std::lock_guard lock(mutex_);
    WipeProgress();
    ReportFailure(err_, line);
    err_.flush();
  }

  void WipeProgress() {
    if (shown_ == 0) return;
    err_ << '\r' << std::string(shown_, ' ') << '\r';
    shown_ = 0;
  }

  std::ostream& err_;
  mutable std::mutex mutex_;
  std::size_t shown_ = 0;
  bool failed_ = false;
};

// A fixed set of workers that run one indexed task at a time to its end: the
// same threads (and so the same chunk buffers) serve every group.
class Workers {
 public:
  explicit Workers(unsigned count) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

  // Calls `task(i)` for every i below `count` on the workers; returns when all returned.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    std::unique_lock lock(mutex_);
    task_ = &task;
    count_ = count;
    next_ = 0;
    busy_ = threads_.size();
    ++round_;
    wake_.notify_all();
    done_.wait(lock, [&] { return busy_ == 0; });
    task_ = nullptr;
  }

 private:
  void Serve() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      while (next_ < count_) {
        const std::size_t index = next_++;
        lock.unlock();
        (*task_)(index);
        lock.lock();
      }
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, next_ = 0, busy_ = 0;
  std::uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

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

class Collector {
 public:
  Collector(const BatchRequest& request, Reporter& reporter) : request_(request), reporter_(reporter) {
    if (request.outputDir) dirKey_ = KeyOf(*request.outputDir);
  }

  // False on a usage error (already reported).
  bool Collect() {
    std::vector<char> walked;
    for (const std::string& input : request_.inputs) {
      std::error_code error;
      walked.push_back(request_.recursive && fs::is_directory(fs::status(PathFromNarrow(input), error)));
      if (walked.back() && request_.outputDir && Inside(dirKey_, KeyOf(input))) {
        ReportFailure(usage_, {*request_.outputDir, "is inside " + Printable(input) +
                                                        ", a folder being walked; choose an output folder outside it"});
        return false;
      }
    }
    for (std::size_t i = 0; i < request_.inputs.size(); ++i) {
      const std::string& input = request_.inputs[i];
      std::error_code error;
      if (walked[i]) {
        // A folder link named on the command line is walked: it was asked for.
        InputRoot root;
        if (!root.Open(input)) {
          reporter_.Failure({input, "cannot read the folder: " + SystemErrorText(LastSystemError())});
          continue;
        }
        roots_.push_back(std::move(root));
        rootKeys_.push_back(KeyOf(input));
        Walk(input, "", static_cast<std::uint32_t>(rootKeys_.size() - 1));
      } else if (fs::is_directory(fs::status(PathFromNarrow(input), error))) {
        reporter_.Failure({input, "is a folder; give -r to do the files in it"});
      } else {
        Add(input, input.substr(FolderPart(input).size()), kOwnKey);
      }
    }
    return CheckOutputs();
  }

  std::vector<Job>& jobs() { return jobs_; }
  // The walked folders, held open for the files found in them (Job::root).
  const std::vector<InputRoot>& roots() const { return roots_; }
  std::string refusal() const { return usage_.str(); }

 private:
  void Add(const std::string& input, const std::string& relative, std::uint32_t root, bool link = false) {
    jobs_.push_back({input, request_.inPlace ? input : Joined(*request_.outputDir, relative), root,
                     static_cast<std::uint32_t>(input.size() - relative.size()), link});
  }

  std::string InputKey(const Job& job) const {
    if (job.root == kOwnKey || job.link) return KeyOf(job.input);
    return KeyBelow(rootKeys_[job.root], job.input.substr(job.relAt));
  }

  std::string OutputKey(const Job& job) const {
    return request_.inPlace ? InputKey(job) : KeyBelow(dirKey_, job.input.substr(job.relAt));
  }

  void Walk(const std::string& folder, const std::string& relative, std::uint32_t root) {
    std::error_code error;
    std::vector<std::pair<std::string, fs::file_type>> entries;
    fs::directory_iterator it(PathFromNarrow(folder), error), end;
    for (; !error && it != end; it.increment(error))
      entries.emplace_back(NarrowFromPath(it->path().filename()), it->symlink_status(error).type());
    if (error) {
      reporter_.Failure({folder, "cannot read the folder: " + error.message()});
      return;
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, type] : entries) {
      const std::string path = Joined(folder, name);
      const std::string rel = relative.empty() ? name : relative + "/" + name;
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
  }

  // Only hashes of the names are kept; a hash met twice is confirmed on the
  // names themselves.
  bool CheckOutputs() {
    const std::hash<std::string> hash;
    std::unordered_map<std::size_t, std::size_t> outputs, inputs;
    outputs.reserve(jobs_.size());
    inputs.reserve(jobs_.size());
    for (std::size_t i = 0; i < jobs_.size(); ++i) inputs.emplace(hash(InputKey(jobs_[i])), i);
    bool refused = false;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      const Job& job = jobs_[i];
      const std::string key = OutputKey(job);
      const auto [at, fresh] = outputs.emplace(hash(key), i);
      if (!fresh && OutputKey(jobs_[at->second]) == key) {
        ReportFailure(usage_, {job.output, "is the output of both " + Printable(jobs_[at->second].input) +
                                               " and " + Printable(job.input)});
        refused = true;
        continue;
      }
      const auto reader = inputs.find(hash(key));
      if (reader != inputs.end() && reader->second != i && InputKey(jobs_[reader->second]) == key) {
        ReportFailure(usage_, {job.output, "is the output of " + Printable(job.input) +
                                              " and the input of " + Printable(jobs_[reader->second].input)});
        refused = true;
      }
    }
    return !refused;
  }

  const BatchRequest& request_;
  Reporter& reporter_;
  std::string dirKey_;
  std::vector<InputRoot> roots_;
  std::vector<std::string> rootKeys_;  // of the walked folders
  std::vector<Job> jobs_;
  std::ostringstream usage_;
};

// Whether a file whose first bytes are `start`, `got` of them, is plainly
// not an encoded file: it does not start with the signature. Unknown (false)
// when it could not be read (`got` < 0); the operation then says why.
bool PlainlyNotEncoded(const std::uint8_t (&start)[2], std::int64_t got) {
  if (got < 0) return false;
  return got < 2 || start[0] != kSignature0 || start[1] != kSignature1;
}

bool PlainlyNotEncoded(const std::string& path) {
  std::uint8_t start[2];
  return PlainlyNotEncoded(start, ReadFilePrefix(path.c_str(), start, sizeof start));
}

class Batch {
 public:
  Batch(const BatchRequest& request, std::vector<Job>& jobs, const std::vector<InputRoot>& roots,
        Reporter& reporter)
      : request_(request), jobs_(jobs), roots_(roots), reporter_(reporter) {}

  void Run() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned workers = request_.jobs != 0 ? request_.jobs : cores;
    // Each file of a group holds up to two descriptors until its commit (the
    // new file, and the old one for an in-place commit); each worker up to
    // four while it writes. A few stay for the standard streams and the rest,
    // besides the walked folders held open.
    constexpr std::size_t kReserve = 16;
    const std::size_t open = OpenFileLimit();
    const std::size_t limit = std::max<std::size_t>(open - std::min(open, roots_.size()), kReserve + 8);
    workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, (limit - kReserve) / 8));
    const std::size_t groupSize =
        std::clamp<std::size_t>((limit - kReserve - 4 * std::size_t{workers}) / 2, 1, kMaxGroup);

    std::jthread progress;
    if (request_.progress) progress = std::jthread([this](std::stop_token stop) { ShowProgress(stop); });
    // No more threads than files: a batch of two starts two.
    const auto atMost = [&](unsigned threads) {
      return static_cast<unsigned>(std::clamp<std::size_t>(jobs_.size(), 1, threads));
    };
    Workers pool(atMost(workers));
    // Flushing threads hold no descriptor of their own.
    std::optional<Workers> flushers;
    if (request_.durability == Durability::Durable) flushers.emplace(atMost(std::max(workers, kFlushThreads)));
    for (std::size_t first = 0; first < jobs_.size(); first += groupSize)
      RunGroup(pool, flushers ? *flushers : pool, first, std::min(jobs_.size(), first + groupSize));
    if (progress.joinable()) {
      progress.request_stop();
      progress.join();
      reporter_.EndProgress();
    }
  }

 private:
  // Past a few thousand files a group saves no more journal commits.
  static constexpr std::size_t kMaxGroup = 4096;
  // Flushes of new files overlap in the disk's queue and the journal's
  // commits: measured on 10,000 files of 4 KiB (ext4 on a virtual disk),
  // 8 threads took 1.5 s, 16 1.4 s, 32 1.0 s and 64 no less.
  static constexpr unsigned kFlushThreads = 32;

  void RunGroup(Workers& pool, Workers& flushers, std::size_t first, std::size_t end) {
    const std::size_t count = end - first;
    std::vector<PendingOutput> pending(count);
    std::vector<char> ready(count, 0);
    pool.Run(count, [&](std::size_t i) { ready[i] = Prepare(jobs_[first + i], pending[i]); });
    flushers.Run(count, [&](std::size_t i) {
      if (!ready[i]) return;
      const CodecResult r = pending[i].FlushData();
      if (!r.ok()) Fail(jobs_[first + i], r, ready[i]);
    });
    pool.Run(count, [&](std::size_t i) {
      if (!ready[i]) return;
      const CodecResult r = pending[i].Publish();
      if (r.ok())
        Done(pending[i].inputSize());
      else
        Fail(jobs_[first + i], r, ready[i]);
    });
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < count; ++i)
      if (ready[i] && !pending[i].FolderToFlush().empty()) folders.push_back(pending[i].FolderToFlush());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    pool.Run(folders.size(), [&](std::size_t i) {
      if (const CodecResult r = FlushFolder(folders[i]); !r.ok())
        reporter_.Failure({folders[i], DescribeCodecResult(r)});
    });
  }

  // Writes one job's output to its temporary file; false when it failed or
  // was skipped (then it is done).
  char Prepare(const Job& job, PendingOutput& pending) {
    InputFile input;
    CodecResult r = OpenInput(job, input);
    if (r.ok() && LeftAlone(input, r)) return Skipped();
    if (r.ok() && request_.outputDir && !MakeFolderOf(job)) return Skipped();
    if (r.ok())
      r = PrepareFile(request_.direction, input, job.output.c_str(), request_.key, request_.durability, pending);
    if (r.ok()) {
      pending.StartFlush();
      return 1;
    }
    if (!(r.status == CodecStatus::NotEncoded && request_.skipPlain)) reporter_.Failure(FileFailure(r, job.input, job.output));
    return Skipped();
  }

  char Skipped() {
    Done(0);
    return 0;
  }

  // A file named on the command line by its name; a file found in a walked
  // folder from that folder, through no link but, with --follow-links, one
  // standing for the file itself.
  CodecResult OpenInput(const Job& job, InputFile& input) const {
    if (job.root == kOwnKey) return OpenCodecInput(job.input.c_str(), input);
    return OpenCodecInputBeneath(roots_[job.root], job.input.c_str() + job.relAt, request_.followLinks, input);
  }

  // Whether --skip-plain or --skip-encoded leaves the open input alone. What
  // is read to tell is read again from the start; `r` says when it cannot be.
  bool LeftAlone(InputFile& input, CodecResult& r) const {
    const int fd = input.handle.get();
    bool alone = false;
    if (request_.direction == Direction::Decode && request_.skipPlain) {
      std::uint8_t start[2];
      alone = PlainlyNotEncoded(start, ReadFully(fd, start, sizeof start));
    } else if (request_.direction == Direction::Encode && request_.skipEncoded) {
      alone = VerifyEncoded(fd, input.size).ok();
    } else {
      return false;
    }
    if (!alone && !SeekFile(fd, 0)) r = {CodecStatus::InputUnreadable, LastSystemError()};
    return alone;
  }

  void Fail(const Job& job, const CodecResult& r, char& ready) {
    reporter_.Failure(FileFailure(r, job.input, job.output));
    ready = 0;
    Done(0);
  }

  void Done(std::uint64_t bytes) {
    bytes_ += bytes;
    ++done_;
  }

  // Creates the output's folder under --output-dir; folders made stay even
  // when a file in them fails.
  bool MakeFolderOf(const Job& job) {
    const std::string folder = FolderPart(job.output);
    if (folder.empty()) return true;
    {
      std::lock_guard lock(foldersMutex_);
      if (madeFolders_.contains(folder)) return true;
    }
    std::error_code error;
    fs::create_directories(PathFromNarrow(folder), error);
    if (error) {
      reporter_.Failure({OutputDisplayName(job.output), "cannot create its folder: " + error.message()});
      return false;
    }
    std::lock_guard lock(foldersMutex_);
    madeFolders_.insert(folder);
    return true;
  }

  void ShowProgress(std::stop_token stop) {
    using namespace std::chrono;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing for work that ends within about a second.
    wake.wait_for(lock, stop, seconds(1), [] { return false; });
    while (!stop.stop_requested()) {
      char line[96];
      std::snprintf(line, sizeof line, "%s: %zu/%zu files, %.1f MiB", kProgramName, done_.load(), jobs_.size(),
                    static_cast<double>(bytes_.load()) / (1024.0 * 1024.0));
      reporter_.Progress(line);
      wake.wait_for(lock, stop, milliseconds(250), [] { return false; });
    }
  }

  const BatchRequest& request_;
  std::vector<Job>& jobs_;
  const std::vector<InputRoot>& roots_;
  Reporter& reporter_;
  std::atomic<std::size_t> done_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::mutex foldersMutex_;
  std::unordered_set<std::string> madeFolders_;
};

}  // namespace

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::status(PathFromNarrow(path), error));
}

bool LeftAlone(Direction direction, bool skipPlain, bool skipEncoded, const std::string& path) {
  if (direction == Direction::Decode) return skipPlain && PlainlyNotEncoded(path);
  return skipEncoded && VerifyEncodedFile(path.c_str()).ok();
}

int RunBatch(const BatchRequest& request, std::ostream& err) {
  Reporter reporter(err);
  Collector collector(request, reporter);
  if (!collector.Collect()) {
    err << collector.refusal() << std::flush;
    return kExitUsage;
  }
  Batch batch(request, collector.jobs(), collector.roots(), reporter);
  batch.Run();
  return reporter.failed() ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
