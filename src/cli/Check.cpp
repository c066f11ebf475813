// Classifying a file as a sound, damaged or plain encoded configuration file,
// and whether its text still holds a merge's conflict markers.
#include "Check.h"

#include <string_view>

#include "cfgcodec/file/PayloadPump.h"
#include "cfgcodec/file/StreamCodec.h"
#include "cfgcodec/file/TextStream.h"
#include "cfgcodec/ini/IniConflict.h"

namespace cfgcodec {

namespace {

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

// One pass over the text of `fd` (`size` bytes, or to its end), decoded on
// the way, that proves the checksum and watches for markers at once.
CheckOutcome CheckText(int fd, std::uint64_t size, std::uint32_t key, const std::string& path) {
  ConflictMarkerWatch watch;
  const TextPass pass = PassText(fd, size, key, [&watch](const std::uint8_t* data, std::size_t count) {
    watch.Feed(std::string_view(reinterpret_cast<const char*>(data), count));
    return 0;
  });
  watch.Finish();
  CodecResult result = pass.result;
  if (result.ok() && pass.form == TextForm::Plain) result = {CodecStatus::NotEncoded, 0};
  CheckOutcome outcome = FromResult(result, path);
  // What a damaged file decodes to is no text to judge.
  outcome.conflict = pass.result.ok() && watch.found();
  return outcome;
}

}  // namespace

CheckOutcome CheckEncodedFile(const std::string& path, Stream dataIn, std::uint32_t key) {
  if (path == "-") return CheckText(static_cast<int>(dataIn.native()), kReadToEnd, key, path);
  InputFile input;
  const CodecResult opened = OpenCodecInput(path.c_str(), input);
  return CheckOpenedFile(opened, input, path, key);
}

CheckOutcome CheckOpenedFile(const CodecResult& opened, InputFile& input, const std::string& path,
                             std::uint32_t key) {
  if (!opened.ok()) return FromResult(opened, path);
  CheckOutcome outcome = CheckText(input.handle.get(), input.size, key, path);
  outcome.size = input.size;
  return outcome;
}

std::string DescribeOutcome(CheckVerdict verdict, bool conflict) {
  std::string text;
  switch (verdict) {
    case CheckVerdict::ChecksumOk: text = "encoded, checksum ok"; break;
    case CheckVerdict::ChecksumMismatch: text = "encoded, checksum mismatch"; break;
    case CheckVerdict::HeaderTruncated: text = "encoded, header truncated"; break;
    case CheckVerdict::NotEncoded: text = "not encoded"; break;
  }
  if (conflict) text += ", unresolved merge conflict";
  return text;
}

}  // namespace cfgcodec
