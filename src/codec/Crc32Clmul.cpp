// Carry-less multiply CRC-32 folding. Until the folding kernel lands this build
// reports the path as unsupported, so Crc32Update stays on the portable path.
#include "Crc32Paths.h"

bool Crc32ClmulSupported() { return false; }

std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc32UpdatePortable(crc, data, size);
}
