// CRC-32 as the encoded configuration file stores it: IEEE 802.3 / zlib / PNG
// (reflected polynomial 0xEDB88320, register preset and final XOR 0xFFFFFFFF).
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of the first `count` bytes of `data`. A count of 0 or less reads
// nothing and yields 0, the CRC-32 of no bytes. Holds no state between calls.
std::uint32_t Crc32(const std::uint8_t* data, std::int32_t count);

// Continues a CRC-32 over more bytes: `crc` is the finished CRC-32 of what came
// before (0 at the start), the result the finished CRC-32 of both together.
std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
