// Header reading and whole-file verification over a descriptor.
#include "EncodedHeader.h"

#include <cerrno>

#include "FileIo.h"
#include "PayloadPump.h"

EncodedHeader ReadEncodedHeader(int fd, std::uint64_t size) {
  std::uint8_t header[kHeaderSize] = {};
  const std::int64_t got = ReadFully(fd, header, kHeaderSize);
  if (got < 0) return {{CodecStatus::InputUnreadable, errno}, 0};
  const auto count = static_cast<std::uint64_t>(got);
  const bool sized = size != kReadToEnd;
  if (sized && count < (size < kHeaderSize ? size : kHeaderSize))
    return {{CodecStatus::InputChanged, 0}, 0};

  const bool hasSignature = count >= 2 && header[0] == kSignature0 && header[1] == kSignature1;
  // A known size below the header decides even if the file grew meanwhile, so
  // the payload length derived from it can never wrap.
  if (count < kHeaderSize || (sized && size < kHeaderSize))
    return {{hasSignature ? CodecStatus::HeaderTruncated : CodecStatus::NotEncoded, 0}, 0};
  if (!hasSignature) return {{CodecStatus::NotEncoded, 0}, 0};

  const std::uint32_t stored =
      static_cast<std::uint32_t>(header[2]) | static_cast<std::uint32_t>(header[3]) << 8 |
      static_cast<std::uint32_t>(header[4]) << 16 | static_cast<std::uint32_t>(header[5]) << 24;
  return {{}, stored};
}

CodecResult VerifyEncodedFile(int fd, std::uint64_t size) {
  const EncodedHeader header = ReadEncodedHeader(fd, size);
  if (!header.result.ok()) return header.result;
  const std::uint64_t payload = size == kReadToEnd ? kReadToEnd : size - kHeaderSize;
  // The key plays no part in the checksum of the stored bytes.
  const PumpResult pumped = PumpPayload(fd, payload, PayloadDirection::Decode, 0, {});
  if (!pumped.result.ok()) return pumped.result;
  if (pumped.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return {};
}
