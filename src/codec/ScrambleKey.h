// Where the scrambling key comes from: the build's built-in value, overridden
// at run time by the CFGCODEC_KEY environment variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kScrambleKeyVariable[] = "CFGCODEC_KEY";

// The key this build was configured with.
std::uint32_t BuiltInScrambleKey();

// 1 to 8 hexadecimal digits with an optional 0x or 0X; nothing else.
std::optional<std::uint32_t> ParseScrambleKey(std::string_view text);

struct KeySetting {
  std::uint32_t key = 0;
  std::string error;  // empty when the key is usable
  bool ok() const { return error.empty(); }
};

// CFGCODEC_KEY when it is set, the built-in key otherwise. A set but invalid
// value is an error that names the variable, never a silent fallback.
KeySetting ScrambleKeyFromEnvironment();
