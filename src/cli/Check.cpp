// Classifying a file as a sound, damaged or plain encoded configuration file.
#include "Check.h"

#include "cfgcodec/file/EncodedHeader.h"
#include "cfgcodec/file/StreamCodec.h"

namespace cfgcodec {

namespace {

// Splits a codec result in two: the four statuses that say what the content is become a verdict,
// and any other status a failure with its reason. Exactly one of the two is set, and size is left
// for the caller.
CheckOutcome FromResult(const CodecResult& result, const std::string& path) {
  switch (result.status) {
    case CodecStatus::Success: return {CheckVerdict::ChecksumOk, std::nullopt, std::nullopt};
    case CodecStatus::ChecksumMismatch: return {CheckVerdict::ChecksumMismatch, std::nullopt, std::nullopt};
    case CodecStatus::HeaderTruncated: return {CheckVerdict::HeaderTruncated, std::nullopt, std::nullopt};
    case CodecStatus::NotEncoded: return {CheckVerdict::NotEncoded, std::nullopt, std::nullopt};
    default: break;
  }
  return {std::nullopt, CliFailure{InputDisplayName(path), DescribeCodecResult(result)}, std::nullopt};
}

}  // namespace

CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn) {
  // Standard input is read without an InputFile, so its outcome has no size.
  if (path == "-") return FromResult(VerifyEncodedStream(dataIn), path);
  InputFile input;
  const CodecResult opened = OpenCodecInput(path.c_str(), input);
  return CheckOpenedFile(opened, input, path);
}

CheckOutcome CheckOpenedFile(const CodecResult& opened, InputFile& input, const std::string& path) {
  // The handle is not touched after a failed opening, and size stays unset.
  if (!opened.ok()) return FromResult(opened, path);
  CheckOutcome outcome = FromResult(VerifyEncoded(input.handle.get(), input.size), path);
  // Set whatever the verdict, so a file that opened but failed while being read still reports its
  // size.
  outcome.size = input.size;
  return outcome;
}

const char* DescribeVerdict(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::ChecksumOk: return "encoded, checksum ok";
    case CheckVerdict::ChecksumMismatch: return "encoded, checksum mismatch";
    case CheckVerdict::HeaderTruncated: return "encoded, header truncated";
    case CheckVerdict::NotEncoded: return "not encoded";
  }
  return "unknown";
}

}  // namespace cfgcodec
