// Classifying a file as a sound, damaged or plain encoded configuration file.
#include "Check.h"

namespace cfgcodec {

CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn) {
  const CodecResult result = path == "-" ? VerifyEncodedStream(dataIn) : VerifyEncodedFile(path.c_str());
  switch (result.status) {
    case CodecStatus::Success: return {CheckVerdict::ChecksumOk, std::nullopt};
    case CodecStatus::ChecksumMismatch: return {CheckVerdict::ChecksumMismatch, std::nullopt};
    case CodecStatus::HeaderTruncated: return {CheckVerdict::HeaderTruncated, std::nullopt};
    case CodecStatus::NotEncoded: return {CheckVerdict::NotEncoded, std::nullopt};
    default: break;
  }
  return {std::nullopt, CliFailure{InputDisplayName(path), DescribeCodecResult(result)}};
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
