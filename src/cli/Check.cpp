// Classifying a file as a sound, damaged or plain encoded configuration file,
// and whether its text still holds a merge's conflict markers.
#include "Check.h"

#include <string_view>

#include "cfgcodec/file/Operations.h"
#include "cfgcodec/ini/IniConflict.h"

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

// One pass over a text, decoded on the way, that proves the checksum and
// watches for markers at once: `pass` runs it with the sink it is given.
template <typename Pass>
CheckOutcome CheckText(const Pass& passText, const std::string& path) {
  ConflictMarkerWatch watch;
  const TextPass pass = passText([&watch](const std::uint8_t* data, std::size_t count) {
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
  if (path == "-") return CheckText([&](const ChunkSink& sink) { return PassText(dataIn, key, sink); }, path);
  OpenedInput input;
  const CodecResult opened = input.Open(path.c_str());
  return CheckOpenedFile(opened, input, path, key);
}

CheckOutcome CheckOpenedFile(const CodecResult& opened, OpenedInput& input, const std::string& path,
                             std::uint32_t key) {
  if (!opened.ok()) return FromResult(opened, path);
  CheckOutcome outcome = CheckText([&](const ChunkSink& sink) { return PassText(input, key, sink); }, path);
  outcome.size = input.size();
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
