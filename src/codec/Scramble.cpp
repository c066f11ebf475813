// Word scramble. The key is laid out as bytes and repeated to 8, so the XOR is
// the same on any byte order; this file is built with the loop vectoriser on.
#include "Scramble.h"

#include <cstring>

void ScramblePayload(std::uint8_t* data, std::size_t size, std::uint32_t key) {
  const std::size_t wordBytes = size & ~static_cast<std::size_t>(3);
  std::uint8_t pattern[8];
  for (std::size_t j = 0; j < sizeof pattern; ++j)
    pattern[j] = static_cast<std::uint8_t>(key >> (8 * (j % 4)));
  std::uint64_t mask;
  std::memcpy(&mask, pattern, sizeof mask);

  std::size_t i = 0;
  for (; i + 8 <= wordBytes; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, data + i, sizeof v);
    v ^= mask;
    std::memcpy(data + i, &v, sizeof v);
  }
  for (; i < wordBytes; ++i) data[i] ^= pattern[i % 4];
}
