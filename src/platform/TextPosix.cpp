// Text for the system's narrow file functions on POSIX.
#include "cfgcodec/platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <type_traits>

namespace cfgcodec::platform {

// File names here are bytes, conventionally UTF-8. The conversion is strict:
// an unpaired surrogate has no UTF-8 form, and replacing it would name
// another file.
std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToUtf8(text).value_or(std::string()); }

namespace {

struct IconvCloser {
  void operator()(iconv_t handle) const { iconv_close(handle); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

}  // namespace

std::optional<std::array<char32_t, 256>> SingleByteCodePage(unsigned number) {
  const std::string name = "CP" + std::to_string(number);
  const Iconv converter(iconv_open("UTF-32LE", name.c_str()));
  if (converter.get() == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < characters.size(); ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[8] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(converter.get(), &inAt, &inLeft, &outAt, &outLeft);
    const std::size_t written = sizeof out - outLeft;
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
      // EINVAL: the byte starts a longer sequence, so the code page is not
      // single-byte; EILSEQ: the byte is undefined.
      if (errno == EINVAL) return std::nullopt;
      characters[byte] = byte;
      continue;
    }
    if (written != 4) return std::nullopt;  // one byte, several characters
    characters[byte] = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
  }
  return characters;
}

unsigned SystemAnsiCodePage() { return 1252; }

}  // namespace cfgcodec::platform
