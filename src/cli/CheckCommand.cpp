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

// Writes the file's line; false when it is not sound.
bool Report(const std::string& path, const CheckOutcome& outcome, bool json, const CliStreams& streams) {
  const std::string line = json ? JsonCheckLine(path, outcome) : PlainCheckLine(path, outcome);
  if (!line.empty()) streams.out << line << '\n';
  if (outcome.failure) ReportFailure(streams.err, *outcome.failure);
  return outcome.sound();
}

// A file found in a walked folder is opened from it, through no link.
CheckOutcome CheckJob(const Job& job, const std::vector<InputRoot>& roots, bool followLinks,
                      const CliStreams& streams) {
  if (job.root == kOwnKey) return CheckEncodedFile(job.input, streams.dataIn);
  InputFile input;
  const CodecResult opened =
      OpenCodecInputBeneath(roots[job.root], job.input.c_str() + job.relAt, followLinks, input);
  return CheckOpenedFile(opened, input, job.input);
}

}  // namespace

int RunCheck(const CheckRequest& request, const CliStreams& streams) {
  bool sound = true;
  if (!request.recursive) {
    for (const std::string& file : request.files)
      sound = Report(file, CheckEncodedFile(file, streams.dataIn), request.json, streams) && sound;
    return sound ? kExitSuccess : kExitFailure;
  }

  BatchRequest walk;
  walk.inputs = request.files;
  walk.recursive = true;
  walk.followLinks = request.followLinks;
  Reporter reporter(streams.err);
  Collector collector(walk, reporter);
  collector.CollectInputs();
  const JobList& jobs = collector.jobs();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job job = jobs[i];
    sound = Report(job.input, CheckJob(job, collector.roots(), request.followLinks, streams), request.json,
                   streams) && sound;
  }
  return sound && !reporter.failed() ? kExitSuccess : kExitFailure;
}

}  // namespace cfgcodec
