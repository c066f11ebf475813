// check: each file classified and its line written as soon as it is known.
#include "CheckCommand.h"

#include "Batch.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "Check.h"
#include "CheckLines.h"
#include "CheckReports.h"
#include "ExitStatus.h"
#include "cfgcodec/file/StreamCodec.h"

namespace cfgcodec {

namespace {

std::string LineFor(const std::string& path, const CheckOutcome& outcome, CheckFormat format) {
  switch (format) {
    case CheckFormat::Json: return JsonCheckLine(path, outcome);
    case CheckFormat::Github: return GithubCheckLine(path, outcome);
    case CheckFormat::Plain:
    case CheckFormat::Junit: break;
  }
  return PlainCheckLine(path, outcome);
}

// Writes the file's line (with `quiet`, only when it is not sound), or keeps
// its case for the JUnit report; false when it is not sound.
bool Report(const std::string& path, const CheckOutcome& outcome, const CheckRequest& request,
            const CliStreams& streams, std::vector<JunitCase>& cases) {
  if (outcome.failure) ReportFailure(streams.err, *outcome.failure);
  if (request.format == CheckFormat::Junit) {
    cases.push_back({path, outcome});
    return outcome.sound();
  }
  if (request.quiet && outcome.sound()) return true;
  const std::string line = LineFor(path, outcome, request.format);
  if (!line.empty()) streams.out << line << '\n';
  return outcome.sound();
}

int Finish(bool sound, const CheckRequest& request, const std::vector<JunitCase>& cases,
           const CliStreams& streams) {
  if (request.format == CheckFormat::Junit) streams.out << JunitReport(cases);
  return sound ? kExitSuccess : kExitFailure;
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
  std::vector<JunitCase> cases;
  if (!request.recursive) {
    for (const std::string& file : request.files)
      sound = Report(file, CheckEncodedFile(file, streams.dataIn, request.key), request, streams, cases) && sound;
    return Finish(sound, request, cases, streams);
  }

  BatchRequest walk;
  walk.inputs = request.files;
  walk.recursive = true;
  walk.followLinks = request.followLinks;
  Reporter reporter(streams.err);
  Collector collector(walk, reporter);
  collector.CollectInputs();
  for (const Job& job : collector.jobs())
    sound = Report(job.input, CheckJob(job, collector.roots(), request, streams), request, streams, cases) && sound;
  return Finish(sound && !reporter.failed(), request, cases, streams);
}

}  // namespace cfgcodec
