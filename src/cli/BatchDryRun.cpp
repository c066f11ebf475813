// --dry-run: the batch's plan, its refusals and the decisions that need the
// inputs (--skip-plain, --skip-encoded, a decode input that is not encoded),
// then one line per file that would be written or replaced. Inputs are opened
// for reading only, and only their first bytes read unless --skip-encoded
// must check a whole file; nothing is created, changed or locked, not even
// an output's folder.
#include <chrono>

#include "Batch.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "ExitStatus.h"
#include "Messages.h"
#include "Transfer.h"
#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

namespace {

// What the batch would do with `input`: the batch's own skip rule, then what
// its transform would refuse before writing. On Refused `r` says why.
InputDecision Decide(const BatchRequest& request, OpenedInput& input, CodecResult& r) {
  const InputDecision decision = DecideInput(request.direction, {request.skipPlain, request.skipEncoded}, input, r);
  if (decision != InputDecision::Transform) return decision;
  r = PredictTransform(request.direction, input);
  return r.ok() ? InputDecision::Transform : InputDecision::Refused;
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
    OpenedInput input;
    CodecResult r = collector.OpenInput(job, request.followLinks, input);
    const InputDecision decision = r.ok() ? Decide(request, input, r) : InputDecision::Refused;
    if (decision == InputDecision::Refused) {
      reporter.Failure(FileFailure(r, job.input, job.output));
    } else if (decision == InputDecision::LeftAlone) {
      reporter.LeftAlone();
    } else {
      const bool replaced = request.inPlace || OutputPresent(job.output.c_str());
      out << (replaced ? "would replace " : "would write ") << OutputDisplayName(job.output) << '\n';
      reporter.Written(input.size());
    }
  }
  out.flush();
  if (request.summary)
    reporter.Summary(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return reporter.failed() ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
