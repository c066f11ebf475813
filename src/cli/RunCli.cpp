// Dispatch from a parsed request to the subcommands, and their exit statuses.
#include "RunCli.h"

#include <unistd.h>

#include "Check.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "Messages.h"
#include "ScrambleKey.h"
#include "Transfer.h"

namespace {

int RunCheck(const CliRequest& request, const CliStreams& streams) {
  int status = kExitSuccess;
  for (const std::string& file : request.files) {
    const CheckOutcome outcome = CheckEncodedFile(file, streams.dataIn);
    if (outcome.verdict)
      streams.out << InputDisplayName(file) << ": " << DescribeVerdict(*outcome.verdict) << '\n';
    if (outcome.failure) ReportFailure(streams.err, *outcome.failure);
    if (!outcome.sound()) status = kExitFailure;
  }
  streams.out.flush();
  return status;
}

// --key, else CFGCODEC_KEY, else the built-in key. The command line has
// already checked --key; an invalid CFGCODEC_KEY is a usage error.
std::optional<std::uint32_t> ResolveKey(const CliRequest& request, std::ostream& err) {
  if (request.keyText) return ParseScrambleKey(*request.keyText);
  const KeySetting setting = ScrambleKeyFromEnvironment();
  if (setting.ok()) return setting.key;
  ReportProblem(err, setting.error);
  return std::nullopt;
}

int RunTransform(const CliRequest& request, const CliStreams& streams) {
  TransferRequest transfer;
  transfer.transform = request.command == Command::Encode ? Transform::Encode : Transform::Decode;
  transfer.input = request.input;
  transfer.output = request.output.value_or(DefaultOutputPath(request.input, transfer.transform));

  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  transfer.key = *key;

  // Binary bytes on a terminal garble it and help nobody.
  if (transfer.transform == Transform::Encode && transfer.output == "-" &&
      ::isatty(streams.dataOut) == 1) {
    ReportFailure(streams.err, {kStandardOutputName,
                                "is a terminal; encoded output is binary, so name a file "
                                "with -o OUTPUT or redirect it"});
    return kExitUsage;
  }

  if (const auto failure = RunTransfer(transfer, streams.dataIn, streams.dataOut)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliStreams& streams) {
  const ParseOutcome parsed = ParseCommandLine(args, streams.out, streams.err);
  if (!parsed.request) return parsed.exitStatus;
  if (parsed.request->command == Command::Check) return RunCheck(*parsed.request, streams);
  return RunTransform(*parsed.request, streams);
}
