// check: each file classified and its line written as soon as it is known.
#include "CheckCommand.h"

#include "Batch.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "Check.h"
#include "CheckLines.h"
#include "ExitStatus.h"
#include "cfgcodec/file/StreamCodec.h"

namespace cfgcodec {

namespace {

// Writes the file's line (with `quiet`, only when it is not sound); false when
// it is not sound.
bool Report(const std::string& path, const CheckOutcome& outcome, const CheckRequest& request,
            const CliStreams& streams) {
  if (request.quiet && outcome.sound()) return true;
  const std::string line = request.json ? JsonCheckLine(path, outcome) : PlainCheckLine(path, outcome);
  if (!line.empty()) streams.out << line << '\n';
  if (outcome.failure) ReportFailure(streams.err, *outcome.failure);
  return outcome.sound();
}

// A file found in a walked folder is opened from it, through no link.
CheckOutcome CheckJob(const Job& job, const std::vector<InputRoot>& roots, const CheckRequest& request,
                      const CliStreams& streams) {
  if (job.root == kOwnKey) return CheckEncodedFile(job.input, streams.dataIn, request.key);
  InputFile input;
  const CodecResult opened =
      OpenCodecInputBeneath(roots[job.root], job.input.c_str() + job.relAt, request.followLinks, input);
  return CheckOpenedFile(opened, input, job.input, request.key);
}

}  // namespace

int RunCheck(const CheckRequest& request, const CliStreams& streams) {
  bool sound = true;
  if (!request.recursive) {
    for (const std::string& file : request.files)
      sound = Report(file, CheckEncodedFile(file, streams.dataIn, request.key), request, streams) && sound;
    return sound ? kExitSuccess : kExitFailure;
  }

  BatchRequest walk;
  walk.inputs = request.files;
  walk.recursive = true;
  walk.followLinks = request.followLinks;
  Reporter reporter(streams.err);
  Collector collector(walk, reporter);
  collector.CollectInputs();
  for (const Job& job : collector.jobs())
    sound = Report(job.input, CheckJob(job, collector.roots(), request, streams), request, streams) && sound;
  return sound && !reporter.failed() ? kExitSuccess : kExitFailure;
}

}  // namespace cfgcodec
