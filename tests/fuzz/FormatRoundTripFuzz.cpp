// Any bytes through the in-memory encoder and back: the encoded form is the
// reference model's byte for byte, the one-call CRC-32 and scramble agree with
// the piecewise transform, and decoding gives the plain bytes back. No files:
// this target runs at the speed of the core itself.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "cfgcodec/format/Format.h"

using namespace cfgcodec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint32_t key = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                            static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const std::size_t pieceWords = 1 + data[4] % 16;
  const std::span<const std::uint8_t> plain(data + 5, size - 5);

  const std::vector<std::uint8_t> encoded = EncodeBytes(plain, key);
  FUZZ_CHECK(encoded == ReferenceEncode(plain, key));

  // The same payload in pieces of whole words, then a last piece with the tail.
  std::vector<std::uint8_t> payload(plain.begin(), plain.end());
  PayloadTransform transform(Direction::Encode, key);
  for (std::size_t at = 0; at < payload.size();) {
    const std::size_t piece = std::min(payload.size() - at, 4 * pieceWords);
    transform.Process(payload.data() + at, piece);
    at += piece;
  }
  FUZZ_CHECK(std::equal(payload.begin(), payload.end(), encoded.begin() + kHeaderSize, encoded.end()));
  FUZZ_CHECK(transform.crc() == ReferenceCrc32(payload));
  FUZZ_CHECK(transform.length() == plain.size());
  if (plain.size() <= 0x7FFFFFFF)
    FUZZ_CHECK(Crc32(payload.data(), static_cast<std::int32_t>(payload.size())) == transform.crc());

  std::vector<std::uint8_t> decoded;
  FUZZ_CHECK(DecodeBytes(encoded, key, decoded).ok());
  FUZZ_CHECK(std::equal(decoded.begin(), decoded.end(), plain.begin(), plain.end()));
  return 0;
}
