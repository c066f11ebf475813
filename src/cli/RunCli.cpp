// Dispatch from a parsed request to the subcommands, and their exit statuses.
#include "cfgcodec/cli/RunCli.h"

#include "Batch.h"
#include "Beside.h"
#include "CheckCommand.h"
#include "CommandLine.h"
#include "DescriptorNames.h"
#include "DescriptorStream.h"
#include "Diff.h"
#include "Edit.h"
#include "FileList.h"
#include "GitSetup.h"
#include "IniFileText.h"
#include "ExitStatus.h"
#include "MemoryGuard.h"
#include "GitConflictStyle.h"
#include "MergeDriver.h"
#include "Messages.h"
#include "Settings.h"
#include "Show.h"
#include "Transfer.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

namespace {

// Reports a refused descriptor name; true when there was one.
bool Refused(const ResolvedName& name, std::ostream& err) {
  if (name.refusal) ReportFailure(err, *name.refusal);
  return name.refusal.has_value();
}

// check's and show's FILEs with their descriptor names settled; false when
// any is refused. Names are settled first: a refused one is a usage error,
// and then no file is read at all.
bool SettleInputNames(const std::vector<std::string>& arguments, std::ostream& err,
                      std::vector<std::string>& files) {
  bool refused = false;
  for (const std::string& argument : arguments) {
    ResolvedName name = ResolveInputName(argument);
    refused = Refused(name, err) || refused;
    files.push_back(std::move(name.path));
  }
  return !refused;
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

// --code-page, else the system's ANSI code page; nullopt after reporting a
// code page that cannot be used (a usage error). A system code page that
// cannot be used (a multi-byte one) leaves such files read as their bytes.
std::optional<std::optional<IniCodePage>> ResolveCodePage(const CliRequest& request, std::ostream& err) {
  std::string problem;
  if (request.codePage) {
    std::optional<IniCodePage> page = CodePageNumbered(*request.codePage, problem);
    if (!page) {
      ReportProblem(err, "--code-page: " + problem);
      return std::nullopt;
    }
    return page;
  }
  return std::optional<IniCodePage>(CodePageNumbered(platform::SystemAnsiCodePage(), problem));
}

const IniCodePage* PageOf(const std::optional<IniCodePage>& page) { return page ? &*page : nullptr; }


int RunCheckCommand(const CliRequest& request, const CliStreams& streams) {
  CheckRequest check;
  if (!SettleInputNames(request.files, streams.err, check.files)) return kExitUsage;
  check.recursive = request.recursive;
  check.followLinks = request.followLinks;
  check.summary = request.summary;
  check.excludes = request.excludes;
  if (request.filesFrom) {
    check.filesFrom = true;
    if (const auto failure = ReadFileList(*request.filesFrom, request.nullSeparated, streams.dataIn, check.listed)) {
      ReportFailure(streams.err, {InputDisplayName(*request.filesFrom), *failure});
      return kExitFailure;
    }
  } else if (check.files.empty()) {
    ReportProblem(streams.err, "FILE is required, or --files-from FILE (see cfgcodec --help)");
    return kExitUsage;
  }
  if (request.json || request.checkFormat == "json")
    check.format = CheckFormat::Json;
  else if (request.checkFormat == "github")
    check.format = CheckFormat::Github;
  else if (request.checkFormat == "junit")
    check.format = CheckFormat::Junit;
  check.quiet = request.quiet;
  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  check.key = *key;
  return RunCheck(check, streams);
}

// Without -o: standard input goes to standard output, a file to the fixed
// name beside it.
std::string DefaultOutput(const std::string& input, Direction direction) {
  return input == "-" ? "-" : DefaultOutputPath(input, direction);
}

Direction DirectionOf(const CliRequest& request) {
  return request.command == Command::Encode ? Direction::Encode : Direction::Decode;
}


// The inputs of a call that writes a file for each of them, each name settled
// as an input (descriptor names, refused names); standard input has no place
// among them, for the reason given. Then the key. Nothing when any was
// refused, each with its line.
std::optional<std::uint32_t> ResolveInputsAndKey(const CliRequest& request, const char* standardInputReason,
                                                 std::ostream& err, std::vector<std::string>& inputs) {
  bool refused = false;
  for (const std::string& input : request.inputs) {
    const ResolvedName name = ResolveInputName(input);
    if (Refused(name, err)) {
      refused = true;
    } else if (name.path == "-") {
      ReportFailure(err, {kStandardInputName, standardInputReason});
      refused = true;
    }
    inputs.push_back(name.path);
  }
  if (refused) return std::nullopt;
  return ResolveKey(request, err);
}

// Several inputs, a walked folder, --output-dir or --in-place. What cannot
// work is refused before anything is read.
int RunBatchTransform(const CliRequest& request, const CliStreams& streams) {
  if (request.output) {
    ReportProblem(streams.err, "-o names a single output; with several inputs give --output-dir DIR or --in-place");
    return kExitUsage;
  }
  if (!request.outputDir && !request.inPlace) {
    ReportProblem(streams.err,
                  "several inputs (or a folder with -r) need --output-dir DIR or --in-place: their default "
                  "outputs would overwrite each other");
    return kExitUsage;
  }
  BatchRequest batch;
  const std::optional<std::uint32_t> key = ResolveInputsAndKey(
      request, "cannot be one of several inputs, nor go to --output-dir or --in-place; give -o OUTPUT", streams.err,
      batch.inputs);
  if (!key) return kExitUsage;
  if (request.filesFrom) {
    if (const auto failure = ReadFileList(*request.filesFrom, request.nullSeparated, streams.dataIn, batch.listed)) {
      ReportFailure(streams.err, {InputDisplayName(*request.filesFrom), *failure});
      return kExitFailure;
    }
  }
  batch.excludes = request.excludes;
  batch.dryRun = request.dryRun;
  batch.summary = request.summary;
  batch.direction = DirectionOf(request);
  batch.recursive = request.recursive;
  batch.followLinks = request.followLinks;
  batch.outputDir = request.outputDir;
  batch.inPlace = request.inPlace;
  batch.skipPlain = request.skipPlain;
  batch.skipEncoded = request.skipEncoded;
  batch.jobs = request.jobs;
  batch.progress = !request.quiet && streams.dataErr && IsTerminal(*streams.dataErr);
  batch.durability = request.noSync ? Durability::Unflushed : Durability::Durable;
  batch.key = *key;
  if (batch.dryRun) return RunDryRun(batch, streams.out, streams.err);
  return RunBatch(batch, streams.err);
}

// --beside-suffix: each input to a new file beside it (Beside.h).
int RunBesideTransform(const CliRequest& request, const CliStreams& streams) {
  if (const auto problem = BesideSuffixProblem(*request.besideSuffix)) {
    ReportProblem(streams.err, *problem);
    return kExitUsage;
  }
  BesideRequest beside;
  const std::optional<std::uint32_t> key =
      ResolveInputsAndKey(request, "has no folder to write beside; give -o OUTPUT", streams.err, beside.inputs);
  if (!key) return kExitUsage;
  beside.direction = DirectionOf(request);
  beside.suffix = *request.besideSuffix;
  beside.skipPlain = request.skipPlain;
  beside.skipEncoded = request.skipEncoded;
  beside.refuseEncoded = request.refuseEncoded;
  beside.key = *key;
  beside.durability = request.noSync ? Durability::Unflushed : Durability::Durable;
  return RunBeside(beside, streams.err);
}

int RunTransform(const CliRequest& request, const CliStreams& streams) {
  if (request.inputs.empty() && !request.filesFrom) {
    ReportProblem(streams.err, "INPUT is required, or --files-from FILE (see cfgcodec --help)");
    return kExitUsage;
  }
  if (request.besideSuffix) return RunBesideTransform(request, streams);
  // The batch options make a batch of one file too: its rules and its lines.
  const bool listOptions = request.filesFrom || !request.excludes.empty() || request.dryRun || request.summary;
  const bool batch = request.inputs.size() > 1 || request.outputDir || request.inPlace || listOptions ||
                     (request.recursive && IsFolder(request.inputs.front()));
  if (batch) return RunBatchTransform(request, streams);

  TransferRequest transfer;
  transfer.direction = DirectionOf(request);
  // /dev/stdin is standard input before the default output is worked out, so
  // that output goes to standard output too, not to a file in /dev.
  const ResolvedName input = ResolveInputName(request.inputs.front());
  const ResolvedName output =
      ResolveOutputName(request.output.value_or(DefaultOutput(input.path, transfer.direction)));
  const bool inputRefused = Refused(input, streams.err);
  if (Refused(output, streams.err) || inputRefused) return kExitUsage;
  transfer.input = input.path;
  transfer.output = output.path;

  const bool toError = output.stream == StandardStream::Error;
  transfer.outputStreamName = toError ? kStandardErrorName : kStandardOutputName;
  if (toError && !streams.dataErr) {
    ReportFailure(streams.err, {kStandardErrorName, "is not available for output here"});
    return kExitFailure;
  }
  const Stream dataOut = toError ? *streams.dataErr : streams.dataOut;

  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  transfer.key = *key;
  transfer.durability = request.noSync ? Durability::Unflushed : Durability::Durable;

  // Binary bytes on a terminal garble it and help nobody.
  if (transfer.direction == Direction::Encode && transfer.output == "-" && IsTerminal(dataOut)) {
    ReportFailure(streams.err, {transfer.outputStreamName,
                                "is a terminal; encoded output is binary, so name a file "
                                "with -o OUTPUT or redirect it"});
    return kExitUsage;
  }

  const SkipRules skip{request.skipPlain, request.skipEncoded};
  if (transfer.input != "-" && LeavesFileAlone(transfer.direction, skip, transfer.input.c_str())) return kExitSuccess;

  if (const auto failure = RunTransfer(transfer, streams.dataIn, dataOut)) {
    ReportFailure(streams.err, *failure);
    return kExitFailure;
  }
  return kExitSuccess;
}

int RunShowCommand(const CliRequest& request, const CliStreams& streams) {
  std::vector<std::string> files;
  if (!SettleInputNames(request.files, streams.err, files)) return kExitUsage;
  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  return RunShow(files, *key, request.textconv ? DamagedFile::ShownAsALine : DamagedFile::Fails, streams);
}

// edit, set and unset replace FILE, so it must name a file: not standard input.
std::optional<std::string> FileToReplace(const CliRequest& request, std::ostream& err) {
  ResolvedName name = ResolveInputName(request.file);
  if (Refused(name, err)) return std::nullopt;
  if (name.path == "-") {
    ReportFailure(err, {kStandardInputName, "cannot be changed in place; name the file"});
    return std::nullopt;
  }
  return std::move(name.path);
}

int RunTextCommand(const CliRequest& request, const CliStreams& streams) {
  if (request.command == Command::Show) return RunShowCommand(request, streams);
  if (request.command == Command::Get) {
    const ResolvedName name = ResolveInputName(request.file);
    if (Refused(name, streams.err)) return kExitUsage;
    const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
    if (!key) return kExitUsage;
    const auto codePage = ResolveCodePage(request, streams.err);
    if (!codePage) return kExitUsage;
    return RunGet(name.path, request.section, request.key, *key, PageOf(*codePage), streams);
  }
  const std::optional<std::string> path = FileToReplace(request, streams.err);
  if (!path) return kExitUsage;
  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  const Durability durability = request.noSync ? Durability::Unflushed : Durability::Durable;
  if (request.command == Command::Edit) return RunEdit({*path, *key, durability}, streams.err);
  const auto codePage = ResolveCodePage(request, streams.err);
  if (!codePage) return kExitUsage;
  if (request.command == Command::Unset)
    return RunUnset({*path, *request.section, request.key, *key, durability, PageOf(*codePage)}, streams.err);
  SetRequest set{*path, {{*request.section, *request.key, *request.value}}, *key, durability, PageOf(*codePage)};
  const std::vector<std::string>& more = request.moreSettings;
  if (more.size() % 3 != 0) {
    ReportProblem(streams.err, "set: settings come in threes, SECTION KEY VALUE; the last one is incomplete");
    return kExitUsage;
  }
  for (std::size_t i = 0; i < more.size(); i += 3) set.settings.push_back({more[i], more[i + 1], more[i + 2]});
  return RunSet(set, streams.err);
}

int RunMergeCommand(const CliRequest& request, const CliStreams& streams) {
  const std::vector<std::string>& arguments = request.mergeArguments;
  MergeRequest merge;
  merge.base = arguments[0];
  merge.current = arguments[1];
  merge.other = arguments[2];
  std::string problem;
  if (!ReadMergeOptions({arguments.begin() + 3, arguments.end()}, merge, problem)) {
    ReportProblem(streams.err, problem);
    return kExitUsage;
  }
  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  merge.key = *key;
  merge.durability = request.noSync ? Durability::Unflushed : Durability::Durable;
  merge.keepBase = GitConflictsKeepBase;
  return RunMergeDriver(merge, streams.err);
}

int RunDiffCommand(const CliRequest& request, const CliStreams& streams) {
  std::vector<std::string> files;
  if (!SettleInputNames(request.files, streams.err, files)) return kExitUsage;
  if (files[0] == "-" && files[1] == "-") {
    ReportFailure(streams.err, {kStandardInputName, "can be only one of the two files"});
    return kExitUsage;
  }
  const std::optional<std::uint32_t> key = ResolveKey(request, streams.err);
  if (!key) return kExitUsage;
  const auto codePage = ResolveCodePage(request, streams.err);
  if (!codePage) return kExitUsage;
  const DiffForm form = request.textDiff ? DiffForm::Text : request.json ? DiffForm::Json : DiffForm::Settings;
  return RunDiff({files[0], files[1], form, *key, PageOf(*codePage)}, streams);
}

int Dispatch(const std::vector<std::string>& args, const CliStreams& streams) {
  const ParseOutcome parsed = ParseCommandLine(args, streams.out, streams.err);
  if (!parsed.request) return parsed.exitStatus;
  switch (parsed.request->command) {
    case Command::Encode:
    case Command::Decode: return RunTransform(*parsed.request, streams);
    case Command::Check: return RunCheckCommand(*parsed.request, streams);
    case Command::Edit:
    case Command::Show:
    case Command::Get:
    case Command::Set:
    case Command::Unset: return RunTextCommand(*parsed.request, streams);
    case Command::MergeDriver: return RunMergeCommand(*parsed.request, streams);
    case Command::Diff: return RunDiffCommand(*parsed.request, streams);
    case Command::GitSetup: {
      const CliRequest& request = *parsed.request;
      return RunGitSetup({request.patterns, request.global, request.checkOnly,
                          request.noSync ? Durability::Unflushed : Durability::Durable},
                         streams);
    }
  }
  return kExitUsage;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliStreams& streams) {
  // The commands that work on one file at a time report running out of
  // memory with its name (MemoryGuard.h); anything else still ends in one
  // line and status 1 rather than an abort.
  int status = kExitFailure;
  try {
    TakeProgramEnvironment();
    status = Dispatch(args, streams);
  } catch (const std::bad_alloc&) {
    ReportProblem(streams.err, kNotEnoughMemory);
  }
  // A verdict, help or version that never arrived must not pass for success.
  if (!streams.out.flush()) {
    ReportFailure(streams.err, {kStandardOutputName,
                                DescribeCodecResult({CodecStatus::WriteFailed, StreamWriteError(streams.out)})});
    if (status == kExitSuccess) status = kExitFailure;
  }
  return status;
}

}  // namespace cfgcodec
