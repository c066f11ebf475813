// The batch: collects the files into a plan (BatchPlan.h: the walk with -r,
// and the refusals that come before anything is written), then works through
// the files in groups that fit the open-file limit. For each group the workers
// (WorkerPool.h)
//   1. write every temporary file (each output complete, nothing in place yet),
//   2. flush them side by side: each new file's writeback starts as soon as it
//      is written, and then many threads (more than the processors, as they
//      only wait for the disk) flush the group's files at once, so the
//      journal commits them in a few batches,
//   3. name and rename each (back to back, inside the file layer),
//   4. flush each folder that got new names, once.
// Nothing below a walked folder is followed (BatchPlan.h says why): each file
// found there is opened from its walked folder through no link that appeared
// there since (the file layer's OpenInputFileBeneath).
// Flushes per file rather than syncfs(): syncfs writes back every program's
// dirty data on the file system, which can make one batch wait for another
// program's gigabytes, reports no writeback error before Linux 5.8, and
// covers one file system where a batch's outputs may span several.
#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "BatchPace.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "BatchThreads.h"
#include "ExitStatus.h"
#include "Messages.h"
#include "Transfer.h"
#include "WorkerPool.h"
#include "cfgcodec/file/EncodedHeader.h"
#include "cfgcodec/file/FileIo.h"
#include "cfgcodec/file/StreamCodec.h"
#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

namespace {

namespace fs = std::filesystem;

// Whether a file whose first bytes are `start`, `got` of them, is plainly
// not an encoded file: it does not start with the signature. Unknown (false)
// when it could not be read (`got` < 0); the operation then says why.
bool PlainlyNotEncoded(const std::uint8_t (&start)[2], std::int64_t got) {
  if (got < 0) return false;
  return !StartsWithSignature(std::span<const std::uint8_t>(start, static_cast<std::size_t>(got)));
}

bool PlainlyNotEncoded(const std::string& path) {
  std::uint8_t start[2];
  return PlainlyNotEncoded(start, ReadFilePrefix(path.c_str(), start, sizeof start));
}

class Batch {
 public:
  Batch(const BatchRequest& request, const JobList& jobs, const std::vector<InputRoot>& roots,
        Reporter& reporter)
      : request_(request), jobs_(jobs), roots_(roots), reporter_(reporter) {}

  void Run() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned workers = request_.jobs != 0 ? request_.jobs : std::min(cores, kDefaultMostWorkers);
    // Each file of a group holds up to two descriptors until its commit (the
    // new file, and the old one for an in-place commit); each worker up to
    // four while it writes. A few stay for the standard streams and the rest,
    // besides the walked folders held open.
    constexpr std::size_t kReserve = 16;
    const std::size_t open = platform::OpenFileLimit();
    const std::size_t limit = std::max<std::size_t>(open - std::min(open, roots_.size()), kReserve + 8);
    workers = static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, (limit - kReserve) / 8));
    const std::size_t groupSize =
        std::clamp<std::size_t>((limit - kReserve - 4 * std::size_t{workers}) / 2, 1, kMaxGroup);
    // The table grows now, while this is the only thread: grown later, under
    // the workers, each doubling waits for the kernel's grace period (10 ms
    // and more on a machine of many processors, three times in a group of
    // a thousand files).
    platform::ReserveDescriptors(roots_.size() + kReserve + 4 * std::size_t{workers} +
                                 2 * std::min(groupSize, jobs_.size()));

    // Threads the system will not start are done without (WorkerPool.h): no
    // progress line, fewer workers, or none, and then this thread does the
    // work.
    std::jthread progress;
    if (request_.progress) StartBatchThread(progress, [this](std::stop_token stop) { ShowProgress(stop); });
    // No more threads than files: a batch of two starts two.
    const auto atMost = [&](unsigned threads) {
      return static_cast<unsigned>(std::clamp<std::size_t>(jobs_.size(), 1, threads));
    };
    Workers pool(atMost(workers), StartBatchWorker);
    // Flushing threads hold no descriptor of their own. When the system
    // refused a worker it has no room for them either, and the workers flush.
    std::optional<Workers> flushers;
    if (request_.durability == Durability::Durable && pool.started() == atMost(workers)) {
      flushers.emplace(atMost(std::max(workers, kFlushThreads)), StartBatchWorker);
      if (flushers->started() <= pool.started()) flushers.reset();
    }
    for (std::size_t first = 0; first < jobs_.size(); first += groupSize)
      RunGroup(pool, flushers ? *flushers : pool, first, std::min(jobs_.size(), first + groupSize));
    if (progress.joinable()) {
      progress.request_stop();
      progress.join();
      reporter_.EndProgress();
    }
  }

 private:
  // Without -j, no more workers than this. Past three, creating and linking
  // small files mostly waits on the file system's shared locks, spinning in
  // the kernel: 10,000 files of 4 KiB into one folder (ext4, 8 cores) took
  // 236 ms with 3 workers and 185 ms with 8, but 505 ms of kernel time
  // against 989 ms (cp -r: 313 ms, 278 ms of it in the kernel); over 20
  // folders of 100, 46 ms and 87 ms kernel with 3, 36 ms and 121 ms with 8.
  static constexpr unsigned kDefaultMostWorkers = 3;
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
      if (r.ok()) {
        Done(pending[i].inputSize());
        reporter_.Written(pending[i].inputSize());
      } else {
        Fail(jobs_[first + i], r, ready[i]);
      }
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
    PaceBatch();
    InputFile input;
    CodecResult r = OpenInput(job, input);
    if (r.ok() && LeftAlone(input, r)) return LeftAloneSkipped();
    if (r.ok() && request_.outputDir && !MakeFolderOf(job)) return Skipped();
    if (r.ok())
      r = PrepareFile(request_.direction, input, job.output.c_str(), request_.key, request_.durability, pending);
    if (r.ok()) {
      pending.StartFlush();
      return 1;
    }
    if (r.status == CodecStatus::NotEncoded && request_.skipPlain) return LeftAloneSkipped();
    reporter_.Failure(FileFailure(r, job.input, job.output));
    return Skipped();
  }

  char Skipped() {
    Done(0);
    return 0;
  }

  char LeftAloneSkipped() {
    reporter_.LeftAlone();
    return Skipped();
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
      alone = PlainlyNotEncoded(start, platform::ReadFully(fd, start, sizeof start));
    } else if (request_.direction == Direction::Encode && request_.skipEncoded) {
      alone = VerifyEncoded(fd, input.size).ok();
    } else {
      return false;
    }
    if (!alone && !platform::SeekFile(fd, 0)) r = {CodecStatus::InputUnreadable, platform::LastSystemError()};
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
    const std::string folder(platform::FolderPart(job.output));
    if (folder.empty()) return true;
    {
      std::lock_guard lock(foldersMutex_);
      if (madeFolders_.contains(folder)) return true;
    }
    std::error_code error;
    fs::create_directories(platform::PathFromNarrow(folder), error);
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
  const JobList& jobs_;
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
  return fs::is_directory(fs::status(platform::PathFromNarrow(path), error));
}

bool LeftAlone(Direction direction, bool skipPlain, bool skipEncoded, const std::string& path) {
  if (direction == Direction::Decode) return skipPlain && PlainlyNotEncoded(path);
  return skipEncoded && VerifyEncodedFile(path.c_str()).ok();
}

int RunBatch(const BatchRequest& request, std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  Reporter reporter(err);
  Collector collector(request, reporter);
  if (!collector.Collect()) {
    err << collector.refusal() << std::flush;
    return kExitUsage;
  }
  Batch batch(request, collector.jobs(), collector.roots(), reporter);
  batch.Run();
  if (request.summary)
    reporter.Summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return reporter.failed() ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
