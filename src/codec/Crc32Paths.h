// The separate CRC-32 implementations behind Crc32Update, exposed so tests can
// check each one and benchmarks can compare them. Ordinary callers use Crc32.h.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Crc32Path { Portable, Clmul, Vpclmul };

// Table-driven slicing; runs on every processor.
std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Carry-less multiply folding; only call when Crc32ClmulSupported() is true.
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// The same folding four lanes at a time with VPCLMULQDQ on 512-bit registers;
// only call when Crc32VpclmulSupported() is true.
std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Whether this build and this processor can run each folding path.
bool Crc32ClmulSupported();
bool Crc32VpclmulSupported();

// The path Crc32Update uses in this process, chosen once, on first use: the
// widest folding path the processor runs. Setting CFGCODEC_CRC_PORTABLE to a
// non-empty value other than "0" forces the portable one.
Crc32Path Crc32ActivePath();

inline constexpr char kCrc32ForcePortableVariable[] = "CFGCODEC_CRC_PORTABLE";
