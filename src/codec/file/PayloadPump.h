// Streams a payload through the scramble and the checksum in fixed chunks that
// stay in cache, so memory use does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

// A multiple of 4. Measured on whole 1 GiB files (bench/README.md): 512 KiB and
// 1 MiB chunks beat 128 and 256 KiB by a tenth (fewer system calls) and 2 MiB
// and more lose again; 512 KiB still fits a 1 MiB level-2 cache with room.
inline constexpr std::size_t kChunkSize = 512 * 1024;
inline constexpr std::uint64_t kReadToEnd = ~std::uint64_t{0};

// Each transformed chunk goes in order to a ChunkSink (Operations.h); a
// failing sink stops the pump.

struct PumpResult {
  CodecResult result;
  std::uint32_t crc = 0;       // CRC-32 of the payload as stored in the encoded file
  std::uint64_t length = 0;    // payload bytes pumped
};

// Reads `expected` bytes from `fd` (or everything up to its end, given
// kReadToEnd), transforms them and hands them to `sink` (which may be empty).
// With a known length, an input that ends early or goes on beyond it fails
// with InputChanged. A failing sink gives WriteFailed with the sink's error.
PumpResult PumpPayload(int fd, std::uint64_t expected, Direction direction,
                       std::uint32_t key, const ChunkSink& sink);

// Receives, instead of the ChunkSink, a chunk known to end the payload, with
// the CRC-32 of the whole payload: a writer whose header holds the checksum
// can then write header and payload at once. Not called for an empty payload.
using LastChunkSink = std::function<int(const std::uint8_t* data, std::size_t size, std::uint32_t crc)>;

// PumpPayload with the payload's last chunk going to `lastSink` when it is
// given (the other chunks to `sink`).
PumpResult PumpPayload(int fd, std::uint64_t expected, Direction direction, std::uint32_t key,
                       const ChunkSink& sink, const LastChunkSink& lastSink);

}  // namespace cfgcodec
