// The reference models behind FuzzCheck.h.
#include "FuzzCheck.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

// Carries the running CRC from piece to piece, so the cuts don't affect the result; empty input
// gives 0.
std::uint32_t ReferenceCrc32(std::span<const std::uint8_t> bytes) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes per call.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 30);
    crc = ::crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
    done += piece;
  }
  return static_cast<std::uint32_t>(crc);
}

// XOR undoes itself, so this one function models both encoding and decoding with the same key.
Bytes ReferenceScramble(std::span<const std::uint8_t> bytes, std::uint32_t key) {
  Bytes out(bytes.begin(), bytes.end());
  // Only whole four-byte words are scrambled: of 10 bytes, the first 8 change and the last 2 are
  // copied as they are.
  const std::size_t words = bytes.size() / 4 * 4;
  for (std::size_t i = 0; i < words; ++i)
    out[i] = static_cast<std::uint8_t>(out[i] ^ (key >> (8 * (i % 4))));
  return out;
}

Bytes ReferenceEncode(std::span<const std::uint8_t> plain, std::uint32_t key) {
  const Bytes payload = ReferenceScramble(plain, key);
  const std::uint32_t crc = ReferenceCrc32(payload);
  Bytes file{0x8A, 0xC3};
  // The CRC covers the scrambled payload and is stored low byte first: 0x11223344 becomes 44 33 22
  // 11.
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

bool ReferenceIsSound(std::span<const std::uint8_t> file) {
  // The size test must come first, as it keeps the header reads and subspan(6) in range.
  if (file.size() < 6 || file[0] != 0x8A || file[1] != 0xC3) return false;
  const std::uint32_t stored = static_cast<std::uint32_t>(file[2]) |
                               static_cast<std::uint32_t>(file[3]) << 8 |
                               static_cast<std::uint32_t>(file[4]) << 16 |
                               static_cast<std::uint32_t>(file[5]) << 24;
  return stored == ReferenceCrc32(file.subspan(6));
}

cfgcodec::CodecStatus ReferenceStatus(std::span<const std::uint8_t> file) {
  using cfgcodec::CodecStatus;
  const bool signature = file.size() >= 2 && file[0] == 0x8A && file[1] == 0xC3;
  // Tested before the length, so an empty file or a lone 0x8A is NotEncoded, while 8A C3 00 is
  // HeaderTruncated.
  if (!signature) return CodecStatus::NotEncoded;
  if (file.size() < 6) return CodecStatus::HeaderTruncated;
  return ReferenceIsSound(file) ? CodecStatus::Success : CodecStatus::ChecksumMismatch;
}
