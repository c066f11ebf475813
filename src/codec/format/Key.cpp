// The scrambling key: its written form and the value this build carries.
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

std::uint32_t BuiltInScrambleKey() { return CFGCODEC_BUILTIN_KEY; }

std::optional<std::uint32_t> ParseScrambleKey(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  // Measured once the prefix is gone, so 0x alone is refused and 0x12345678 fits; with 8 digits at
  // most, the shifts below push no set bit out of the 32-bit key.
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
    // The first digit ends up highest: 1F gives 1, then 1 << 4 | 15 = 31.
    key = key << 4 | digit;
  }
  return key;
}

}  // namespace cfgcodec
