// Scrambling key setting: parsing and the environment override.
#include "ScrambleKey.h"

#include <cstdlib>

std::uint32_t BuiltInScrambleKey() { return CFGCODEC_BUILTIN_KEY; }

std::optional<std::uint32_t> ParseScrambleKey(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t key = 0;
  for (const char c : text) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    key = key << 4 | digit;
  }
  return key;
}

KeySetting ScrambleKeyFromEnvironment() {
  const char* value = std::getenv(kScrambleKeyVariable);
  if (value == nullptr) return {BuiltInScrambleKey(), {}};
  if (const auto key = ParseScrambleKey(value)) return {*key, {}};
  // The value itself stays out of the message: it may be a mistyped real key.
  return {0, std::string(kScrambleKeyVariable) +
                 " is not a valid key: expected 1 to 8 hexadecimal digits, optional 0x"};
}
