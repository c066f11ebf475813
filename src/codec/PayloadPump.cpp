// The chunked payload pass shared by both directions and by the command line.
#include "PayloadPump.h"

#include <cerrno>
#include <memory>

#include "Crc32.h"
#include "FileIo.h"
#include "Scramble.h"

PumpResult PumpPayload(int fd, std::uint64_t expected, PayloadDirection direction,
                       std::uint32_t key, const ChunkSink& sink) {
  PumpResult out;
  const auto chunk = std::make_unique<std::uint8_t[]>(kChunkSize);
  const bool toEnd = expected == kReadToEnd;
  for (;;) {
    std::size_t want = kChunkSize;
    if (!toEnd && expected - out.length < want) want = static_cast<std::size_t>(expected - out.length);
    if (want == 0) break;
    const std::int64_t got = ReadFully(fd, chunk.get(), want);
    if (got < 0) {
      out.result = {CodecStatus::InputUnreadable, errno};
      return out;
    }
    const auto size = static_cast<std::size_t>(got);
    // ReadFully fills the chunk unless the input ended, so every chunk but the
    // last is a whole number of words and the word count stays aligned.
    if (direction == PayloadDirection::Encode) {
      ScramblePayload(chunk.get(), size, key);
      out.crc = Crc32Update(out.crc, chunk.get(), size);
    } else {
      out.crc = Crc32Update(out.crc, chunk.get(), size);
      ScramblePayload(chunk.get(), size, key);
    }
    out.length += size;
    if (size > 0 && sink && !sink(chunk.get(), size)) {
      out.result = {CodecStatus::WriteFailed, errno != 0 ? errno : EIO};
      return out;
    }
    if (size < want) {
      if (!toEnd) out.result = {CodecStatus::InputChanged, 0};
      return out;
    }
  }
  // The measured length is read; anything more means the file grew meanwhile.
  std::uint8_t probe;
  const std::int64_t extra = ReadFully(fd, &probe, 1);
  if (extra < 0)
    out.result = {CodecStatus::InputUnreadable, errno};
  else if (extra > 0)
    out.result = {CodecStatus::InputChanged, 0};
  return out;
}
