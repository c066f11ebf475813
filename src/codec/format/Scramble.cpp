// Word scramble. The key is laid out as bytes and repeated to 8, so the XOR is
// the same on any byte order; this file is built with the loop vectoriser on.
// On x86-64 processors with AVX-512 a 64-byte-register path, chosen at run
// time, does the bulk; only its function carries the instruction set.
#include <cstring>
#include <iterator>

#include "Implementations.h"
#include "cfgcodec/format/Format.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace cfgcodec {

namespace {

struct Mask {
  std::uint8_t pattern[8];
  std::uint64_t word;
};

Mask MakeMask(std::uint32_t key) {
  Mask m{};
  for (std::size_t j = 0; j < sizeof m.pattern; ++j)
    m.pattern[j] = static_cast<std::uint8_t>(key >> (8 * (j % 4)));
  std::memcpy(&m.word, m.pattern, sizeof m.word);
  return m;
}

// XORs the words of data[from, wordBytes) with the mask; `from` is a multiple of 8.
void ScrambleFrom(std::uint8_t* data, std::size_t from, std::size_t wordBytes, const Mask& m) {
  std::size_t i = from;
  for (; i + 8 <= wordBytes; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, data + i, sizeof v);
    v ^= m.word;
    std::memcpy(data + i, &v, sizeof v);
  }
  for (; i < wordBytes; ++i) data[i] ^= m.pattern[i % 4];
}

bool Always() { return true; }

}  // namespace

void ScramblePayloadGeneric(std::uint8_t* data, std::size_t size, std::uint32_t key) {
  ScrambleFrom(data, 0, size & ~std::size_t{3}, MakeMask(key));
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

__attribute__((target("avx512f"))) void ScramblePayloadAvx512(std::uint8_t* data,
                                                                std::size_t size,
                                                                std::uint32_t key) {
  const Mask m = MakeMask(key);
  const std::size_t wordBytes = size & ~std::size_t{3};
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(m.word));
  std::size_t i = 0;
  for (; i + 256 <= wordBytes; i += 256) {
    // Four independent loads and stores a round keep the load ports busy.
    const __m512i a = _mm512_loadu_si512(data + i);
    const __m512i b = _mm512_loadu_si512(data + i + 64);
    const __m512i c = _mm512_loadu_si512(data + i + 128);
    const __m512i d = _mm512_loadu_si512(data + i + 192);
    _mm512_storeu_si512(data + i, _mm512_xor_si512(a, mask));
    _mm512_storeu_si512(data + i + 64, _mm512_xor_si512(b, mask));
    _mm512_storeu_si512(data + i + 128, _mm512_xor_si512(c, mask));
    _mm512_storeu_si512(data + i + 192, _mm512_xor_si512(d, mask));
  }
  for (; i + 64 <= wordBytes; i += 64)
    _mm512_storeu_si512(data + i, _mm512_xor_si512(_mm512_loadu_si512(data + i), mask));
  ScrambleFrom(data, i, wordBytes, m);
}

bool ScrambleAvx512Supported() {
  static const bool supported = __builtin_cpu_supports("avx512f");
  return supported;
}

#else  // no x86: only the generic path exists here

void ScramblePayloadAvx512(std::uint8_t* data, std::size_t size, std::uint32_t key) {
  ScramblePayloadGeneric(data, size, key);
}

bool ScrambleAvx512Supported() { return false; }

#endif

namespace {

constexpr ScrambleImplementation kScrambleImplementations[] = {
    {"avx512", &ScramblePayloadAvx512, &ScrambleAvx512Supported},
    {"generic", &ScramblePayloadGeneric, &Always},
};

}  // namespace

std::span<const ScrambleImplementation> ScrambleImplementations() { return kScrambleImplementations; }

const ScrambleImplementation& ActiveScrambleImplementation() {
  static const ScrambleImplementation& active = []() -> const ScrambleImplementation& {
    for (const ScrambleImplementation& candidate : kScrambleImplementations)
      if (candidate.supported()) return candidate;
    return kScrambleImplementations[std::size(kScrambleImplementations) - 1];
  }();
  return active;
}

void ScramblePayload(std::uint8_t* data, std::size_t size, std::uint32_t key) {
  static const ScrambleFn scramble = ActiveScrambleImplementation().scramble;
  scramble(data, size, key);
}

}  // namespace cfgcodec
