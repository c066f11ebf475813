// The UTF-8 and UTF-16 conversions written once for any 16-bit code unit:
// char16_t in Text.cpp, and wchar_t in TextWin.cpp, so that a wide path for
// Windows' W functions is made directly instead of copied out of a
// std::u16string. Internal to the platform library.
#pragma once

#include <string>
#include <string_view>

#include "cfgcodec/platform/Text.h"

namespace cfgcodec::platform::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Appends a code point (at most U+10FFFF, no surrogate) to `out` in UTF-8.
inline void AppendCodePoint(std::string& out, char32_t codePoint) {
  const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
}

// Appends `utf8` to `out` in UTF-16. A byte that starts no well-formed
// sequence becomes U+FFFD when `lossy`; otherwise it ends the conversion,
// which returns false.
template <class Unit>
bool AppendUtf16(std::basic_string<Unit>& out, std::string_view utf8, bool lossy) {
  out.reserve(out.size() + utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t codePoint = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (codePoint >= 0x80) {
      length = DecodeUtf8(utf8.substr(i), codePoint);
      if (length == 0) {
        if (!lossy) return false;
        codePoint = kReplacement;
        length = 1;
      }
    }
    if (codePoint < 0x10000) {
      out.push_back(static_cast<Unit>(codePoint));
    } else {
      codePoint -= 0x10000;
      out.push_back(static_cast<Unit>(0xD800 + (codePoint >> 10)));
      out.push_back(static_cast<Unit>(0xDC00 + (codePoint & 0x3FF)));
    }
    i += length;
  }
  return true;
}

// Appends `text` to `out` in UTF-8. An unpaired surrogate becomes U+FFFD
// when `lossy`; otherwise it ends the conversion, which returns false.
template <class Unit>
bool AppendUtf8(std::string& out, std::basic_string_view<Unit> text, bool lossy) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = static_cast<char16_t>(text[i]);
    if (codePoint >= 0xD800 && codePoint < 0xE000) {
      const char32_t next = i + 1 < text.size() ? static_cast<char16_t>(text[i + 1]) : 0;
      if (codePoint < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      } else if (lossy) {
        codePoint = kReplacement;
      } else {
        return false;
      }
    }
    AppendCodePoint(out, codePoint);
  }
  return true;
}

}  // namespace cfgcodec::platform::utf
