// The check subcommand: what one file is, without writing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

enum class CheckVerdict { ChecksumOk, ChecksumMismatch, HeaderTruncated, NotEncoded };

struct CheckOutcome {
  std::optional<CheckVerdict> verdict;  // set when the file could be read
  std::optional<CliFailure> failure;    // set when it could not
  std::optional<std::uint64_t> size;    // the file's size, once it was opened (not for standard input)
  // The text (decoded with the key given, or as it is when plain) holds a
  // conflict marker line; only known for sound and plain files.
  bool conflict = false;
  bool sound() const { return verdict == CheckVerdict::ChecksumOk && !conflict; }
};

// Checks the file at `path`, or `dataIn` to its end when the path is "-", in
// one pass: its checksum, and its text, decoded with `key`, for conflict
// markers. A file made with another key decodes to other bytes, so its
// markers are not seen.
CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn, std::uint32_t key);

// Checks a file already opened as `input` (`opened` its opening's result);
// `path` names it in a failure.
CheckOutcome CheckOpenedFile(const CodecResult& opened, OpenedInput& input, const std::string& path,
                             std::uint32_t key);

// "encoded, checksum ok" and its siblings, as printed after "FILE: ", with
// ", unresolved merge conflict" after it when the text holds markers.
std::string DescribeOutcome(CheckVerdict verdict, bool conflict);

}  // namespace cfgcodec
