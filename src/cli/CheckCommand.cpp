// check: each file classified and its line written as soon as it is known;
// what the walk met on its way (a folder that cannot be read, a link left
// out) gets a record too, and --summary the counts.
#include "CheckCommand.h"

#include <nlohmann/json.hpp>

#include "Batch.h"
#include "BatchPlan.h"
#include "BatchReporter.h"
#include "Check.h"
#include "CheckLines.h"
#include "CheckReports.h"
#include "ExitStatus.h"
#include "JsonText.h"

namespace cfgcodec {

namespace {

struct Counts {
  std::size_t sound = 0, unsound = 0, errors = 0, skipped = 0;
};

class CheckRun {
 public:
  CheckRun(const CheckRequest& request, const CliStreams& streams) : request_(request), streams_(streams) {}

  // Writes the file's line (with `quiet`, only when it is not sound), or
  // keeps its case for the JUnit report; false when it is not sound.
  bool Report(const std::string& path, const CheckOutcome& outcome) {
    if (outcome.failure) ReportFailure(streams_.err, *outcome.failure);
    Count(outcome);
    Record(path, outcome);
    return outcome.sound();
  }

  // What the walk reported on standard error itself: a failure, or something
  // left out (a link, a folder given without -r).
  void Walked(const CliFailure& line, bool failure) {
    if (!failure) {
      ++counts_.skipped;
      if (request_.format == CheckFormat::Json && !request_.quiet) {
        nlohmann::ordered_json record;
        PutText(record, "path", line.subject);
        record["state"] = "skipped";
        record["reason"] = line.reason;
        Write(record);
      }
      return;
    }
    CheckOutcome outcome;
    outcome.failure = line;
    Count(outcome);
    Record(line.subject, outcome);
  }

  int Finish(bool sound) {
    if (request_.format == CheckFormat::Junit) streams_.out << JunitReport(cases_);
    if (request_.summary) Summary();
    return sound ? kExitSuccess : kExitFailure;
  }

 private:
  void Count(const CheckOutcome& outcome) {
    if (outcome.sound())
      ++counts_.sound;
    else if (outcome.verdict)
      ++counts_.unsound;
    else
      ++counts_.errors;
  }

  void Record(const std::string& path, const CheckOutcome& outcome) {
    if (request_.format == CheckFormat::Junit) {
      cases_.push_back({path, outcome});
      return;
    }
    if (request_.quiet && outcome.sound()) return;
    std::string line;
    switch (request_.format) {
      case CheckFormat::Json: line = JsonCheckLine(path, outcome); break;
      case CheckFormat::Github: line = GithubCheckLine(path, outcome); break;
      case CheckFormat::Plain:
      case CheckFormat::Junit: line = PlainCheckLine(path, outcome); break;
    }
    if (!line.empty()) streams_.out << line << '\n';
  }

  void Write(const nlohmann::ordered_json& record) {
    streams_.out << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }

  void Summary() {
    const std::size_t files = counts_.sound + counts_.unsound + counts_.errors;
    if (request_.format == CheckFormat::Json) {
      nlohmann::ordered_json record;
      record["summary"] = {{"files", files},
                           {"sound", counts_.sound},
                           {"unsound", counts_.unsound},
                           {"errors", counts_.errors},
                           {"skipped", counts_.skipped}};
      Write(record);
      return;
    }
    streams_.err << kProgramName << ": " << files << " files checked: " << counts_.sound << " sound, "
                 << counts_.unsound << " unsound, " << counts_.errors << " unreadable, " << counts_.skipped
                 << " skipped\n";
  }

  const CheckRequest& request_;
  const CliStreams& streams_;
  Counts counts_;
  std::vector<JunitCase> cases_;
};

// A file found in a walked folder is opened from it, through no link.
CheckOutcome CheckJob(const Job& job, const Collector& plan, const CheckRequest& request,
                      const CliStreams& streams) {
  if (job.root == kOwnKey) return CheckEncodedFile(job.input, streams.dataIn, request.key);
  OpenedInput input;
  const CodecResult opened = plan.OpenInput(job, request.followLinks, input);
  return CheckOpenedFile(opened, input, job.input, request.key);
}

}  // namespace

int RunCheck(const CheckRequest& request, const CliStreams& streams) {
  CheckRun run(request, streams);
  bool sound = true;
  if (!request.recursive && !request.filesFrom && request.excludes.empty()) {
    for (const std::string& file : request.files)
      sound = run.Report(file, CheckEncodedFile(file, streams.dataIn, request.key)) && sound;
    return run.Finish(sound);
  }

  // The batch's rules for the walk and the list: links inside skipped, a
  // listed name taken as found in a walk of the working folder.
  BatchRequest walk;
  walk.inputs = request.files;
  walk.listed = request.listed;
  walk.excludes = request.excludes;
  walk.recursive = request.recursive;
  walk.followLinks = request.followLinks;
  Reporter reporter(streams.err);
  reporter.Listen([&run](const CliFailure& line, bool failure) { run.Walked(line, failure); });
  Collector collector(walk, reporter);
  collector.CollectInputsAndListed();
  const JobList& jobs = collector.jobs();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job job = jobs[i];
    sound = run.Report(job.input, CheckJob(job, collector, request, streams)) && sound;
  }
  return run.Finish(sound && !reporter.failed());
}

}  // namespace cfgcodec
