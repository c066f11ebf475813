// UTF-8 and UTF-16 conversion, default suffixes.
#include "ui/shared/Text.h"

#include <cstdint>

namespace cfgcodec {

namespace {

// Converts between UTF-8 and UTF-16 one code point at a time: each public converter assembles a
// code point and hands it to the appender for the other encoding. Malformed input never stops a
// conversion; it becomes U+FFFD and reading goes on. The suffix rule at the end is independent of
// both.
constexpr char16_t kReplacement = u'\uFFFD';

void AppendUtf16(std::u16string& out, std::uint32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  // The 20 bits left are split ten and ten: U+1F600 leaves 0xF600, which gives D83D and DE00.
  codePoint -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Surrogate values are not checked here; ToUtf8 replaces lone ones before calling.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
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

}  // namespace

std::u16string FromUtf8(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no byte yields more than one UTF-16 unit.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      length = 1, codePoint = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2, codePoint = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, codePoint = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4, codePoint = lead & 0x07u, minimum = 0x10000;
    }
    // Length stays 0 for stray continuation bytes, for C0 and C1, and for F5 and above; a sequence
    // cut off by the end fails here too.
    bool wellFormed = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        wellFormed = false;
      } else {
        codePoint = (codePoint << 6) | (next & 0x3Fu);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (wellFormed && (codePoint < minimum || codePoint > 0x10FFFF ||
                       (codePoint >= 0xD800 && codePoint < 0xE000)))
      wellFormed = false;
    if (!wellFormed) {
      out.push_back(kReplacement);
      // Skips one byte only, so the bytes after a bad lead are read again: E2 82 41 gives two
      // U+FFFD, then "A".
      ++i;
      continue;
    }
    AppendUtf16(out, codePoint);
    i += length;
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      // The low half is already used; without this step it would also come out as U+FFFD.
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = kReplacement;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

std::u16string DefaultSuffixFor(std::u16string_view defaultExtension) {
  // Strips at most one star, then one dot: "*.tar.gz" gives "tar.gz".
  if (defaultExtension.starts_with(u'*')) defaultExtension.remove_prefix(1);
  if (defaultExtension.starts_with(u'.')) defaultExtension.remove_prefix(1);
  return std::u16string(defaultExtension);
}

}  // namespace cfgcodec
