// encode and decode --beside-suffix: the name beside the input and a write
// that never replaces anything.
#include "Beside.h"

#include <filesystem>
#include <system_error>

#include "Batch.h"
#include "Check.h"
#include "ExitStatus.h"
#include "Messages.h"
#include "Transfer.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/FilesystemPaths.h"
#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

constexpr char kNameTaken[] = "already exists; not replaced (move it away or rename it first)";

// Whether anything at all stands at `path`: a file, a folder, or a link,
// even one to nothing (which a write could otherwise follow).
bool NameTaken(const std::string& path, std::error_code& error) {
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(platform::PathFromNarrow(path), error);
  if (error == std::errc::no_such_file_or_directory) error.clear();
  return !error && status.type() != std::filesystem::file_type::not_found;
}

// With --refuse-encoded: a file that begins as an encoded file does, sound
// or damaged, is a failure that says what it is, and nothing is written.
// Encoded again it would pass `check` as sound and `show` would print the
// first encoding's bytes. The input is read again from its start after.
std::optional<CliFailure> AlreadyEncoded(OpenedInput& file, const std::string& input, std::uint32_t key) {
  const CheckOutcome outcome = CheckOpenedFile({}, file, input, key);
  if (outcome.failure) return outcome.failure;
  if (const CodecResult rewound = RewindInput(file); !rewound.ok()) return FileFailure(rewound, input, input);
  if (!outcome.verdict || *outcome.verdict == CheckVerdict::NotEncoded) return std::nullopt;
  return CliFailure{InputDisplayName(input), std::string("already ") + DescribeOutcome(*outcome.verdict, false) +
                                                 "; not encoded again (decode it first to make a new copy)"};
}

// One input to its new neighbour. The new file is put in place only if its
// name is still free: the commit expects nothing there, and a file that
// appeared meanwhile is left as it is.
std::optional<CliFailure> WriteBeside(const BesideRequest& request, const std::string& input,
                                      const std::string& output) {
  OpenedInput file;
  CodecResult r = file.Open(input.c_str());
  if (!r.ok()) return FileFailure(r, input, output);
  if (request.direction == Direction::Encode && request.refuseEncoded) {
    if (const auto failure = AlreadyEncoded(file, input, request.key)) return failure;
  }
  std::error_code error;
  if (NameTaken(output, error)) return CliFailure{OutputDisplayName(output), kNameTaken};
  if (error) return CliFailure{OutputDisplayName(output), "cannot tell whether it exists: " + error.message()};

  r = TransformToNewFile({request.direction, output.c_str(), request.key, request.durability}, file);
  if (r.ok()) return std::nullopt;
  if (r.status == CodecStatus::OutputChanged) return CliFailure{OutputDisplayName(output), kNameTaken};
  return FileFailure(r, input, output);
}

}  // namespace

std::optional<std::string> BesideSuffixProblem(const std::string& suffix) {
  if (suffix.empty()) return "--beside-suffix: the suffix is empty; the output would replace its input";
  if (platform::HoldsAnySeparator(suffix) || suffix.find('\0') != std::string::npos)
    return "--beside-suffix: the suffix '" + Printable(suffix) +
           "' holds a / \\ or :, which would put the output elsewhere than beside its input";
  return std::nullopt;
}

std::string BesideName(const std::string& input, const std::string& suffix) {
  const std::string_view name = platform::NamePart(input);
  const std::size_t nameAt = input.size() - name.size();
  const std::size_t dot = name.rfind('.');
  const std::size_t at = dot == std::string_view::npos || dot == 0 ? input.size() : nameAt + dot;
  std::string beside = input;
  beside.insert(at, suffix);
  return beside;
}

int RunBeside(const BesideRequest& request, std::ostream& err) {
  bool failed = false;
  for (const std::string& input : request.inputs) {
    if (LeavesFileAlone(request.direction, {request.skipPlain, request.skipEncoded}, input.c_str())) continue;
    if (const auto failure = WriteBeside(request, input, BesideName(input, request.suffix))) {
      ReportFailure(err, *failure);
      failed = true;
    }
  }
  return failed ? kExitFailure : kExitSuccess;
}

}  // namespace cfgcodec
