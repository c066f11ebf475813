// Header reading and whole-file verification over a descriptor.
#include "EncodedHeader.h"

#include <algorithm>
#include <span>

#include "FileIo.h"
#include "PayloadPump.h"

namespace cfgcodec {

HeaderRead ReadEncodedHeader(int fd, std::uint64_t size) {
  std::uint8_t header[kHeaderSize] = {};
  const std::int64_t got = ReadFully(fd, header, kHeaderSize);
  if (got < 0) return {{CodecStatus::InputUnreadable, LastSystemError()}, 0};
  const auto count = static_cast<std::size_t>(got);
  const bool sized = size != kReadToEnd;
  if (sized && count < std::min<std::uint64_t>(size, kHeaderSize))
    return {{CodecStatus::InputChanged, 0}, 0};
  // A known size below the header decides even if the file grew meanwhile, so
  // the payload length derived from it can never wrap.
  const std::size_t judged =
      sized ? static_cast<std::size_t>(std::min<std::uint64_t>(count, size)) : count;
  const HeaderCheck check = CheckHeader(std::span<const std::uint8_t>(header, judged));
  if (check.status != CodecStatus::Success) return {{check.status, 0}, 0};
  return {{}, check.storedCrc};
}

CodecResult VerifyEncoded(int fd, std::uint64_t size) {
  const HeaderRead header = ReadEncodedHeader(fd, size);
  if (!header.result.ok()) return header.result;
  const std::uint64_t payload = size == kReadToEnd ? kReadToEnd : size - kHeaderSize;
  // The key plays no part in the checksum of the stored bytes.
  const PumpResult pumped = PumpPayload(fd, payload, Direction::Decode, 0, {});
  if (!pumped.result.ok()) return pumped.result;
  if (pumped.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return {};
}

}  // namespace cfgcodec
