// The payload transform, piece by piece and on whole files in memory.
#include <algorithm>
#include <cassert>

#include "cfgcodec/format/Format.h"

namespace cfgcodec {

void PayloadTransform::Process(std::uint8_t* data, std::size_t size) {
  // A piece after a tail would count its words from the wrong byte.
  assert(length_ % 4 == 0);
  // Both orders run the CRC over the stored bytes, so the check does not involve the key: decoding
  // with a different key still matches the checksum and gives other plain bytes.
  if (direction_ == Direction::Encode) {
    ScramblePayload(data, size, key_);
    crc_ = Crc32Update(crc_, data, size);
  } else {
    crc_ = Crc32Update(crc_, data, size);
    ScramblePayload(data, size, key_);
  }
  length_ += size;
}

std::vector<std::uint8_t> EncodeBytes(std::span<const std::uint8_t> plain, std::uint32_t key) {
  std::vector<std::uint8_t> out(kHeaderSize + plain.size());
  std::copy(plain.begin(), plain.end(), out.begin() + kHeaderSize);
  PayloadTransform transform(Direction::Encode, key);
  transform.Process(out.data() + kHeaderSize, plain.size());
  // The header comes last because it needs the CRC of the whole payload; its 6 bytes were left
  // free in front.
  const EncodedHeader header = BuildHeader(transform.crc());
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

CodecResult DecodeBytes(std::span<const std::uint8_t> encoded, std::uint32_t key,
                        std::vector<std::uint8_t>& plain) {
  // Emptied before the input is read, so encoded must not be a view of plain.
  plain.clear();
  const HeaderCheck header = CheckHeader(encoded.first(std::min(encoded.size(), kHeaderSize)));
  if (header.status != CodecStatus::Success) return {header.status, 0};
  // A successful check means at least 6 bytes, so this start is never past the end; exactly 6 give
  // an empty payload, whose CRC is 0.
  std::vector<std::uint8_t> payload(encoded.begin() + kHeaderSize, encoded.end());
  PayloadTransform transform(Direction::Decode, key);
  transform.Process(payload.data(), payload.size());
  if (transform.crc() != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  plain = std::move(payload);
  return {};
}

}  // namespace cfgcodec
