// Classifying a file as a sound, damaged or plain encoded configuration file.
#include "Check.h"

#include "EncodedHeader.h"
#include "FileIo.h"
#include "PayloadPump.h"
#include "StreamCodec.h"

namespace {

CodecResult Verify(const std::string& path, int dataIn) {
  if (path == "-") return VerifyEncodedFile(dataIn, kReadToEnd);
  InputFile input;
  if (const CodecResult opened = OpenCodecInput(path.c_str(), input); !opened.ok()) return opened;
  return VerifyEncodedFile(input.handle.get(), input.size);
}

}  // namespace

CheckOutcome CheckEncodedFile(const std::string& path, int dataIn) {
  const CodecResult result = Verify(path, dataIn);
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
