// The 6-byte header: built from a checksum, judged from a file's first bytes.
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

EncodedHeader BuildHeader(std::uint32_t crc) {
  EncodedHeader header{kSignature0, kSignature1};
  // Shifting rather than copying memory puts the low byte first on any processor: a CRC of
  // 0x11223344 is stored as 44 33 22 11 at offsets 2 to 5.
  for (std::size_t i = 0; i < 4; ++i) header[2 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return header;
}

bool StartsWithSignature(std::span<const std::uint8_t> start) {
  return start.size() >= 2 && start[0] == kSignature0 && start[1] == kSignature1;
}

HeaderCheck CheckHeader(std::span<const std::uint8_t> start) {
  if (!StartsWithSignature(start)) return {CodecStatus::NotEncoded, 0};
  // Tested after the signature, so 1 byte is NotEncoded while 2 to 5 bytes led by the signature
  // are HeaderTruncated; past here start[5] exists.
  if (start.size() < kHeaderSize) return {CodecStatus::HeaderTruncated, 0};
  const std::uint32_t stored =
      static_cast<std::uint32_t>(start[2]) | static_cast<std::uint32_t>(start[3]) << 8 |
      static_cast<std::uint32_t>(start[4]) << 16 | static_cast<std::uint32_t>(start[5]) << 24;
  return {CodecStatus::Success, stored};
}

}  // namespace cfgcodec
