// The platform seam on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "system/Platform.h"

namespace cfgcodec {

std::uint32_t PlatformCurrentDirectory(char* buffer, std::uint32_t size) {
  if (::getcwd(buffer, size) != nullptr) return static_cast<std::uint32_t>(std::strlen(buffer));
  if (errno != ERANGE) return 0;
  // Too long for the buffer: report the size it would need, zero included.
  std::error_code error;
  const std::string path = std::filesystem::current_path(error).string();
  if (error) return 0;
  return static_cast<std::uint32_t>(path.size() + 1);
}

void PlatformDeleteFile(const char* path) { ::unlink(path); }

// POSIX has no private-profile cache, and nothing is ever written through an
// accessor, so there is nothing to flush.
void PlatformFlushProfileCache(const char*) {}

// File names on Linux are bytes, conventionally UTF-8. Conversion is strict: an
// unpaired surrogate has no UTF-8 form, and replacing it would name another file.
std::string PlatformWideToNarrow(const char16_t* text, std::size_t length) {
  std::string out;
  out.reserve(length * 3);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return {};
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace cfgcodec
