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
// Steps 2 to 4 are the file layer's CommitGroup (cfgcodec/file/Operations.h),
// on this batch's threads. Nothing below a walked folder is followed
// (BatchPlan.h says why): each file found there is opened from its walked
// folder through no link that appeared there since (Collector::OpenInput).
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
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

namespace fs = std::filesystem;

class Batch {
 public:
  Batch(const BatchRequest& request, const Collector& plan, Reporter& reporter)
      : request_(request), plan_(plan), jobs_(plan.jobs()), roots_(plan.roots()), reporter_(reporter) {}

  void Run() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned workers = request_.jobs != 0 ? request_.jobs : std::min(cores, kDefaultMostWorkers);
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
    // The table grows now, while this is the only thread: grown later, under
    // the workers, each doubling waits for the kernel's grace period (10 ms
    // and more on a machine of many processors, three times in a group of
    // a thousand files).
    ReserveDescriptors(roots_.size() + kReserve + 4 * std::size_t{workers} +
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
    pool.Run(count, [&](std::size_t i) { Prepare(jobs_[first + i], pending[i]); });
    GroupCommit commit;
    commit.flush = [&flushers](std::size_t n, const std::function<void(std::size_t)>& task) { flushers.Run(n, task); };
    commit.publish = [&pool](std::size_t n, const std::function<void(std::size_t)>& task) { pool.Run(n, task); };
    commit.outputDone = [&](std::size_t i, const CodecResult& r) {
      if (!r.ok()) return Fail(jobs_[first + i], r);
      Done(pending[i].inputSize());
      reporter_.Written(pending[i].inputSize());
    };
    commit.folderFailed = [this](const CodecResult& r) { reporter_.Failure({r.path, DescribeCodecResult(r)}); };
    CommitGroup(pending, commit);
  }

  // Writes one job's output to its temporary file, unless it fails or is
  // left alone (then it is done).
  void Prepare(const Job& job, PendingOutput& pending) {
    PaceBatch();
    const SkipRules rules{request_.skipPlain, request_.skipEncoded};
    OpenedInput input;
    CodecResult r = plan_.OpenInput(job, request_.followLinks, input);
    if (r.ok()) {
      const InputDecision decision = DecideInput(request_.direction, rules, input, r);
      if (decision == InputDecision::LeftAlone) return LeftAloneSkipped();
      if (decision == InputDecision::Transform && request_.outputDir && !MakeFolderOf(job)) return Skipped();
    }
    if (r.ok()) r = PrepareOutput({request_.direction, job.output.c_str(), request_.key, request_.durability},
                                  input, pending);
    if (r.ok()) return;
    if (ExcusedBySkipRules(rules, r)) return LeftAloneSkipped();
    reporter_.Failure(FileFailure(r, job.input, job.output));
    Skipped();
  }

  void Skipped() { Done(0); }

  void LeftAloneSkipped() {
    reporter_.LeftAlone();
    Skipped();
  }

  void Fail(const Job& job, const CodecResult& r) {
    reporter_.Failure(FileFailure(r, job.input, job.output));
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
  const Collector& plan_;
  const JobList& jobs_;
  const std::vector<WalkedFolder>& roots_;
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

int RunBatch(const BatchRequest& request, std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  Reporter reporter(err);
  Collector collector(request, reporter);
  if (!collector.Collect()) {
    err << collector.refusal() << std::flush;
    return kExitUsage;
  }
  Batch batch(request, collector, reporter);
  batch.Run();
  if (request.summary)
    reporter.Summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return reporter.failed() ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
