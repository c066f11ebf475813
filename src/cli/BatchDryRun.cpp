// --dry-run: the batch's plan, its refusals and the decisions that need the
// inputs (--skip-plain, --skip-encoded, a decode input that is not encoded),
// then one line per file that would be written or replaced. Inputs are opened
// for reading only, and only their first bytes read unless --skip-encoded
// must check a whole file; nothing is created, changed or locked, not even
// an output's folder.
#include <chrono>
#include <filesystem>

#include "Batch.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "ExitStatus.h"
#include "Messages.h"
#include "Transfer.h"
#include "cfgcodec/file/EncodedHeader.h"
#include "cfgcodec/file/StreamCodec.h"
#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/SystemError.h"

namespace cfgcodec {

namespace {

namespace fs = std::filesystem;

enum class Decision { Write, LeftAlone, Failed };

// What the batch would do with `input`; on Failed `r` says why.
Decision Decide(const BatchRequest& request, InputFile& input, CodecResult& r) {
  const int fd = input.handle.get();
  if (request.direction == Direction::Decode) {
    std::uint8_t start[2];
    const std::int64_t got = platform::ReadFully(fd, start, sizeof start);
    if (got < 0) {
      r = {CodecStatus::InputUnreadable, platform::LastSystemError()};
      return Decision::Failed;
    }
    if (StartsWithSignature(std::span<const std::uint8_t>(start, static_cast<std::size_t>(got))))
      return Decision::Write;
    if (request.skipPlain) return Decision::LeftAlone;
    r = {CodecStatus::NotEncoded, 0};
    return Decision::Failed;
  }
  if (request.skipEncoded && VerifyEncoded(fd, input.size).ok()) return Decision::LeftAlone;
  return Decision::Write;
}

CodecResult OpenJobInput(const BatchRequest& request, const Job& job, const std::vector<InputRoot>& roots,
                         InputFile& input) {
  if (job.root == kOwnKey) return OpenCodecInput(job.input.c_str(), input);
  return OpenCodecInputBeneath(roots[job.root], job.input.c_str() + job.relAt, request.followLinks, input);
}

bool OutputExists(const std::string& output) {
  std::error_code error;
  return fs::exists(fs::symlink_status(platform::PathFromNarrow(output), error));
}

}  // namespace

int RunDryRun(const BatchRequest& request, std::ostream& out, std::ostream& err) {
  const auto start = std::chrono::steady_clock::now();
  Reporter reporter(err);
  Collector collector(request, reporter);
  if (!collector.Collect()) {
    err << collector.refusal() << std::flush;
    return kExitUsage;
  }
  const JobList& jobs = collector.jobs();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job job = jobs[i];
    InputFile input;
    CodecResult r = OpenJobInput(request, job, collector.roots(), input);
    const Decision decision = r.ok() ? Decide(request, input, r) : Decision::Failed;
    if (decision == Decision::Failed) {
      reporter.Failure(FileFailure(r, job.input, job.output));
    } else if (decision == Decision::LeftAlone) {
      reporter.LeftAlone();
    } else {
      const bool replaced = request.inPlace || OutputExists(job.output);
      out << (replaced ? "would replace " : "would write ") << OutputDisplayName(job.output) << '\n';
      reporter.Written(input.size);
    }
  }
  out.flush();
  if (request.summary)
    reporter.Summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return reporter.failed() ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
