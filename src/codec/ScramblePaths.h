// The implementations behind ScramblePayload, exposed so tests can check each
// one and benchmarks can compare them. Ordinary callers use Scramble.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Plain C++, vectorised by the compiler for the baseline instruction set.
void ScramblePayloadGeneric(std::uint8_t* data, std::size_t size, std::uint32_t key);

// 64-byte AVX-512 registers; only call when ScrambleAvx512Supported() is true.
void ScramblePayloadAvx512(std::uint8_t* data, std::size_t size, std::uint32_t key);

// Whether this build and this processor can run the AVX-512 path.
bool ScrambleAvx512Supported();
