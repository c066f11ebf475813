// The check subcommand: what one file is, without writing anything.
#pragma once

#include <optional>
#include <string>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

enum class CheckVerdict { ChecksumOk, ChecksumMismatch, HeaderTruncated, NotEncoded };

struct CheckOutcome {
  std::optional<CheckVerdict> verdict;  // set when the file could be read
  std::optional<CliFailure> failure;    // set when it could not
  bool sound() const { return verdict == CheckVerdict::ChecksumOk; }
};

// Checks the file at `path`, or `dataIn` to its end when the path is "-".
CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn);

// "encoded, checksum ok" and its siblings, as printed after "FILE: ".
const char* DescribeVerdict(CheckVerdict verdict);

}  // namespace cfgcodec
