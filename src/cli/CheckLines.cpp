// check's lines, plain and JSON; the JSON is nlohmann-json's, so escaping and
// the replacement of bytes that are not UTF-8 are a real encoder's.
#include "CheckLines.h"

#include <nlohmann/json.hpp>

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

bool IsValidUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  return hex;
}

}  // namespace

std::string PlainCheckLine(const std::string& path, const CheckOutcome& outcome) {
  if (!outcome.verdict) return {};
  return InputDisplayName(path) + ": " + DescribeVerdict(*outcome.verdict);
}

std::string JsonCheckLine(const std::string& path, const CheckOutcome& outcome) {
  // Keys in the order people read them.
  nlohmann::ordered_json line;
  line["path"] = path;
  if (!IsValidUtf8(path)) line["path_hex"] = Hex(path);
  line["state"] = StateName(outcome);
  if (outcome.size) line["size"] = *outcome.size;
  // The reason may quote a system message in the locale's encoding.
  if (outcome.failure) line["error"] = outcome.failure->reason;
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace cfgcodec
