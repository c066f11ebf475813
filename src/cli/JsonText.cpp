#include "JsonText.h"

namespace cfgcodec {

namespace {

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

void PutText(nlohmann::ordered_json& object, const std::string& name, const std::string& text) {
  object[name] = text;
  if (!IsValidUtf8(text)) object[name + "_hex"] = Hex(text);
}

}  // namespace cfgcodec
