// Carry-less multiply (PCLMULQDQ) CRC-32 folding, after Gopal et al., "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction" (Intel,
// 2009), for the reflected polynomial 0xEDB88320. Two paths: PCLMULQDQ on
// 128-bit registers (eight lanes of 16 bytes), and VPCLMULQDQ with AVX-512
// (four 64-byte registers, four multiplies per instruction), which folds down
// to the 128-bit path's lanes for its end. Both hand short inputs and the last
// 0 to 15 bytes to the portable table path.
//
// Only the functions below carry the instruction set in a target attribute, so
// the rest of the program is built for plain x86-64 and runs anywhere; the path
// is chosen at run time. Other processors build the stub at the bottom.
//
// Notation. In the reflected bit order a 64-bit lane holds a polynomial with
// bit s the coefficient of x^(63-s), and a 128-bit lane with bit t that of
// x^(127-t): the first byte in memory carries the highest powers. Multiplying
// two 64-bit lanes without carries then gives the 128-bit lane of A*B*x (the
// product is one bit short of 128). Every constant below is x^n mod P for some
// n, computed at compile time by the functions in namespace crc32_constants,
// and checked against the values published with libdeflate and in Intel's
// paper.
#include <array>
#include <cstdint>

#include "Implementations.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace cfgcodec {

namespace crc32_constants {

// P(x) = x^32 + x^26 + ... + 1, normal bit order without the x^32 term.
inline constexpr std::uint32_t kPolyNormal = 0x04C11DB7u;

// x^n mod P in normal bit order (bit d is the coefficient of x^d).
constexpr std::uint32_t XPowModP(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kPolyNormal : r << 1;
  return r;
}

constexpr std::uint64_t Reverse(std::uint64_t v, unsigned bits) {
  std::uint64_t r = 0;
  for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
  return r;
}

// A remainder (degree below 32) as a reflected 64-bit lane holding R * x^32:
// the 32 reflected bits sit in the lane's low half.
constexpr std::uint64_t LowLane(unsigned n) { return Reverse(XPowModP(n), 32); }
// The same remainder as a reflected 64-bit lane holding R itself: high half.
constexpr std::uint64_t HighLane(unsigned n) { return LowLane(n) << 32; }

// Multipliers that fold a 128-bit lane forward by `bytes` bytes onto the lane
// that ends there: the lane's first half H stands for H * x^(64 + 8*bytes),
// its second half L for L * x^(8*bytes). With the lane convention above
// (product = A*B*x, constant placed as R*x^32) that needs x^(8*bytes + 31)
// for H and x^(8*bytes - 33) for L. Both products stay within 128 bits.
struct Fold {
  std::uint64_t forFirstHalf;
  std::uint64_t forSecondHalf;
};
constexpr Fold FoldBy(unsigned bytes) { return {LowLane(8 * bytes + 31), LowLane(8 * bytes - 33)}; }

// floor(x^64 / P) for the Barrett reduction, normal bit order, 33 bits.
constexpr std::uint64_t BarrettQuotient() {
  // The first step of the long division takes x^64 down to (P - x^32) * x^32.
  std::uint64_t q = std::uint64_t{1} << 32;
  std::uint64_t r = std::uint64_t{kPolyNormal} << 32;
  const std::uint64_t p = (std::uint64_t{1} << 32) | kPolyNormal;
  for (int degree = 63; degree >= 32; --degree) {
    if ((r >> degree) & 1u) {
      q |= std::uint64_t{1} << (degree - 32);
      r ^= p << (degree - 32);
    }
  }
  return q;
}

// 33-bit reflected forms (bit s the coefficient of x^(32-s)).
inline constexpr std::uint64_t kBarrettMu = Reverse(BarrettQuotient(), 33);
inline constexpr std::uint64_t kBarrettPoly = Reverse((std::uint64_t{1} << 32) | kPolyNormal, 33);

// The published values: libdeflate's lib/crc32_multipliers.h (x^159, x^95,
// x^543, x^479, x^1055, x^991 mod G) and the Barrett constants of Intel's paper.
static_assert(XPowModP(32) == kPolyNormal);
static_assert(FoldBy(16).forFirstHalf == 0xAE689191u && FoldBy(16).forSecondHalf == 0xCCAA009Eu);
static_assert(FoldBy(64).forFirstHalf == 0x8F352D95u && FoldBy(64).forSecondHalf == 0x1D9513D7u);
static_assert(FoldBy(128).forSecondHalf == 0x910EEEC1u);
static_assert(kBarrettMu == 0x1F7011641u);
static_assert(kBarrettPoly == 0x1DB710641u);

}  // namespace crc32_constants

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

#define CFGCODEC_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

namespace {

namespace k = crc32_constants;

// The main loop folds eight 16-byte lanes in parallel, 128 bytes a round:
// enough independent multiplies to keep the unit busy through its latency.
constexpr std::size_t kRoundBytes = 128;

// Below this many bytes the table path is faster than setting up the folds.
constexpr std::size_t kClmulMinimum = 32;

CFGCODEC_CLMUL_TARGET inline __m128i Multipliers(k::Fold fold) {
  return _mm_set_epi64x(static_cast<long long>(fold.forSecondHalf),
                        static_cast<long long>(fold.forFirstHalf));
}

CFGCODEC_CLMUL_TARGET inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `lane` moved forward by the multipliers' distance, added onto `onto`.
CFGCODEC_CLMUL_TARGET inline __m128i FoldOnto(__m128i lane, __m128i multipliers, __m128i onto) {
  const __m128i first = _mm_clmulepi64_si128(lane, multipliers, 0x00);
  const __m128i second = _mm_clmulepi64_si128(lane, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), onto);
}

// The CRC register (not yet inverted) of a 128-bit lane that holds the whole
// message so far: M * x^32 mod P.
CFGCODEC_CLMUL_TARGET inline std::uint32_t Reduce(__m128i lane) {
  // M * x^32 = H * x^96 + L * x^32. H * (x^95 mod P) * x has degree at most
  // 95; L * x^32 is the second half moved 32 bits toward the first. Together:
  // a polynomial of degree below 96, bits 32..127 of the lane.
  const __m128i toX96 = _mm_set_epi64x(0, static_cast<long long>(k::HighLane(95)));
  __m128i folded = _mm_clmulepi64_si128(lane, toX96, 0x00);
  folded = _mm_xor_si128(folded, _mm_slli_si128(_mm_srli_si128(lane, 8), 4));
  // Its terms x^64..x^95 (bits 32..63) times (x^63 mod P) * x: degree below 64,
  // the lane's second half, where the terms below x^64 already are.
  const __m128i toX64 = _mm_set_epi64x(0, static_cast<long long>(k::HighLane(63)));
  folded = _mm_xor_si128(folded, _mm_clmulepi64_si128(folded, toX64, 0x00));
  // Barrett reduction of that 64-bit remainder Z = Zh * x^32 + Zl:
  // q = floor(Zh * floor(x^64 / P) / x^32), and Z mod P = Zl + (q * P mod x^32).
  const __m128i z = _mm_srli_si128(folded, 8);
  const __m128i low32 = _mm_set_epi64x(0, 0xFFFFFFFFll);
  const __m128i barrett = _mm_set_epi64x(static_cast<long long>(k::kBarrettPoly),
                                         static_cast<long long>(k::kBarrettMu));
  const __m128i q = _mm_clmulepi64_si128(_mm_and_si128(z, low32), barrett, 0x00);
  const __m128i qp = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x10);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(z, qp), 1));
}

// Folds the 16-byte blocks of `size` (a multiple of 16) bytes onto `acc`,
// one at a time, and reduces the result to the CRC register.
CFGCODEC_CLMUL_TARGET inline std::uint32_t FinishBlocks(__m128i acc, const std::uint8_t* p,
                                                        std::size_t size) {
  const __m128i byLane = Multipliers(k::FoldBy(16));
  while (size >= 16) {
    acc = FoldOnto(acc, byLane, Load(p));
    p += 16;
    size -= 16;
  }
  return Reduce(acc);
}

// CRC register over `size` bytes, a multiple of 16 and at least 16, starting
// from register `reg` (the inverted CRC-32 of what came before).
CFGCODEC_CLMUL_TARGET std::uint32_t FoldBlocks(std::uint32_t reg, const std::uint8_t* p,
                                               std::size_t size) {
  // The register enters as a change to the first four message bytes.
  __m128i acc = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  p += 16;
  size -= 16;

  if (size >= kRoundBytes) {
    // Eight lanes in named variables (not an array), so they live in registers.
    __m128i x0 = acc;
    __m128i x1 = Load(p);
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    __m128i x5 = Load(p + 64);
    __m128i x6 = Load(p + 80);
    __m128i x7 = Load(p + 96);
    p += kRoundBytes - 16;
    size -= kRoundBytes - 16;

    const __m128i byRound = Multipliers(k::FoldBy(kRoundBytes));
    while (size >= kRoundBytes) {
      x0 = FoldOnto(x0, byRound, Load(p));
      x1 = FoldOnto(x1, byRound, Load(p + 16));
      x2 = FoldOnto(x2, byRound, Load(p + 32));
      x3 = FoldOnto(x3, byRound, Load(p + 48));
      x4 = FoldOnto(x4, byRound, Load(p + 64));
      x5 = FoldOnto(x5, byRound, Load(p + 80));
      x6 = FoldOnto(x6, byRound, Load(p + 96));
      x7 = FoldOnto(x7, byRound, Load(p + 112));
      p += kRoundBytes;
      size -= kRoundBytes;
    }

    // Every lane moves onto the last one: lane i is 16 * (7 - i) bytes before
    // it. The multiplies are independent; only the additions form a chain.
    acc = FoldOnto(x6, Multipliers(k::FoldBy(16)), x7);
    acc = FoldOnto(x5, Multipliers(k::FoldBy(32)), acc);
    acc = FoldOnto(x4, Multipliers(k::FoldBy(48)), acc);
    acc = FoldOnto(x3, Multipliers(k::FoldBy(64)), acc);
    acc = FoldOnto(x2, Multipliers(k::FoldBy(80)), acc);
    acc = FoldOnto(x1, Multipliers(k::FoldBy(96)), acc);
    acc = FoldOnto(x0, Multipliers(k::FoldBy(112)), acc);
  }

  return FinishBlocks(acc, p, size);
}

// ---- VPCLMULQDQ with AVX-512: four 128-bit multiplies per instruction ----

#define CFGCODEC_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx512f,pclmul,sse4.1")))

// Four 64-byte lanes, 256 bytes a round.
constexpr std::size_t kWideRoundBytes = 256;

// Below this many bytes the 128-bit path is as fast.
constexpr std::size_t kWideMinimum = 256;

CFGCODEC_VPCLMUL_TARGET inline __m512i WideMultipliers(k::Fold fold) {
  const auto first = static_cast<long long>(fold.forFirstHalf);
  const auto second = static_cast<long long>(fold.forSecondHalf);
  return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

CFGCODEC_VPCLMUL_TARGET inline __m512i WideLoad(const std::uint8_t* p) {
  return _mm512_loadu_si512(p);
}

// Each of the four 128-bit lanes of `lane` moved forward by the multipliers'
// distance and added onto the same lane of `onto`.
CFGCODEC_VPCLMUL_TARGET inline __m512i WideFoldOnto(__m512i lane, __m512i multipliers,
                                                    __m512i onto) {
  const __m512i first = _mm512_clmulepi64_epi128(lane, multipliers, 0x00);
  const __m512i second = _mm512_clmulepi64_epi128(lane, multipliers, 0x11);
  return _mm512_ternarylogic_epi64(first, second, onto, 0x96);  // three-way XOR
}

// As FoldBlocks, for at least kWideRoundBytes bytes.
CFGCODEC_VPCLMUL_TARGET std::uint32_t FoldBlocksWide(std::uint32_t reg, const std::uint8_t* p,
                                                     std::size_t size) {
  __m512i y0 = _mm512_xor_si512(WideLoad(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
  __m512i y1 = WideLoad(p + 64);
  __m512i y2 = WideLoad(p + 128);
  __m512i y3 = WideLoad(p + 192);
  p += kWideRoundBytes;
  size -= kWideRoundBytes;

  const __m512i byRound = WideMultipliers(k::FoldBy(kWideRoundBytes));
  while (size >= kWideRoundBytes) {
    y0 = WideFoldOnto(y0, byRound, WideLoad(p));
    y1 = WideFoldOnto(y1, byRound, WideLoad(p + 64));
    y2 = WideFoldOnto(y2, byRound, WideLoad(p + 128));
    y3 = WideFoldOnto(y3, byRound, WideLoad(p + 192));
    p += kWideRoundBytes;
    size -= kWideRoundBytes;
  }

  __m512i y = WideFoldOnto(y2, WideMultipliers(k::FoldBy(64)), y3);
  y = WideFoldOnto(y1, WideMultipliers(k::FoldBy(128)), y);
  y = WideFoldOnto(y0, WideMultipliers(k::FoldBy(192)), y);

  const __m512i by64 = WideMultipliers(k::FoldBy(64));
  while (size >= 64) {
    y = WideFoldOnto(y, by64, WideLoad(p));
    p += 64;
    size -= 64;
  }

  // The four 128-bit lanes of y onto its last one, then on with 16-byte folds.
  // (Zero-masking extracts: GCC 12 warns about the undefined filler value of
  // the plain extract and of the cast to 128 bits.)
  __m128i acc = _mm512_maskz_extracti32x4_epi32(0xF, y, 3);
  acc = FoldOnto(_mm512_maskz_extracti32x4_epi32(0xF, y, 2), Multipliers(k::FoldBy(16)), acc);
  acc = FoldOnto(_mm512_maskz_extracti32x4_epi32(0xF, y, 1), Multipliers(k::FoldBy(32)), acc);
  acc = FoldOnto(_mm512_maskz_extracti32x4_epi32(0xF, y, 0), Multipliers(k::FoldBy(48)), acc);
  return FinishBlocks(acc, p, size);
}

}  // namespace

bool Crc32VpclmulSupported() {
  static const bool supported = __builtin_cpu_supports("vpclmulqdq") &&
                                __builtin_cpu_supports("avx512f") && Crc32ClmulSupported();
  return supported;
}

std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  if (size < kWideMinimum) return Crc32UpdateClmul(crc, data, size);
  const std::size_t blocks = size & ~std::size_t{15};
  const std::uint32_t reg = FoldBlocksWide(~crc, data, blocks);
  return Crc32UpdatePortable(~reg, data + blocks, size - blocks);
}

bool Crc32ClmulSupported() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}

std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  if (size < kClmulMinimum) return Crc32UpdatePortable(crc, data, size);
  const std::size_t blocks = size & ~std::size_t{15};
  const std::uint32_t reg = FoldBlocks(~crc, data, blocks);
  // The 0 to 15 bytes after the last whole block go through the table path.
  return Crc32UpdatePortable(~reg, data + blocks, size - blocks);
}

#else  // no x86: the folding paths do not exist here

bool Crc32ClmulSupported() { return false; }
bool Crc32VpclmulSupported() { return false; }

std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc32UpdatePortable(crc, data, size);
}

std::uint32_t Crc32UpdateClmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return Crc32UpdatePortable(crc, data, size);
}

#endif

}  // namespace cfgcodec
