// check's lines, plain and JSON; the JSON is nlohmann-json's, so escaping and
// the replacement of bytes that are not UTF-8 are a real encoder's.
#include "CheckLines.h"

#include <nlohmann/json.hpp>

#include "JsonText.h"

namespace cfgcodec {

namespace {

const char* StateName(const CheckOutcome& outcome) {
  if (!outcome.verdict) return "error";
  switch (*outcome.verdict) {
    case CheckVerdict::ChecksumOk: return "sound";
    case CheckVerdict::ChecksumMismatch: return "checksum-mismatch";
    case CheckVerdict::HeaderTruncated: return "header-truncated";
    case CheckVerdict::NotEncoded: return "not-encoded";
  }
  return "error";
}

}  // namespace

std::string PlainCheckLine(const std::string& path, const CheckOutcome& outcome) {
  if (!outcome.verdict) return {};
  return InputDisplayName(path) + ": " + DescribeOutcome(*outcome.verdict, outcome.conflict);
}

std::string JsonCheckLine(const std::string& path, const CheckOutcome& outcome) {
  // Keys in the order people read them.
  nlohmann::ordered_json line;
  PutText(line, "path", path);
  line["state"] = StateName(outcome);
  if (outcome.size) line["size"] = *outcome.size;
  if (outcome.conflict) line["conflict"] = true;
  // The reason may quote a system message in the locale's encoding.
  if (outcome.failure) line["error"] = outcome.failure->reason;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace cfgcodec
