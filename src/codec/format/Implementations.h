// The implementations behind Crc32Update and ScramblePayload, in one table
// each: the dispatchers pick from them, the tests check every one against a
// reference and the benchmark compares them. Internal to the codec's format
// library; ordinary callers use Format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cfgcodec {

using Crc32UpdateFn = std::uint32_t (*)(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
using ScrambleFn = void (*)(std::uint8_t* data, std::size_t size, std::uint32_t key);

struct Crc32Implementation {
  const char* name;
  Crc32UpdateFn update;
  bool (*supported)();  // whether this build and this processor can run it
};

struct ScrambleImplementation {
  const char* name;
  ScrambleFn scramble;
  bool (*supported)();
};

// Fastest first; the last one runs on every processor. Each dispatcher uses
// the first one supported, chosen once per process.
std::span<const Crc32Implementation> Crc32Implementations();
std::span<const ScrambleImplementation> ScrambleImplementations();

const Crc32Implementation& ActiveCrc32Implementation();
const ScrambleImplementation& ActiveScrambleImplementation();

// The entries themselves.
std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
bool Crc32ClmulSupported();
bool Crc32VpclmulSupported();

void ScramblePayloadGeneric(std::uint8_t* data, std::size_t size, std::uint32_t key);
void ScramblePayloadAvx512(std::uint8_t* data, std::size_t size, std::uint32_t key);
bool ScrambleAvx512Supported();

}  // namespace cfgcodec
