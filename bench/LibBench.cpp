// Google Benchmark program for the C library's buffers beside the C++ path
// they sit on, in the same run:
//   Buffer/<path>_encode/<bytes>, Buffer/<path>_decode/<bytes>
// with <path> cxx (EncodeBytes, DecodeBytes), c_alloc (cfgcodec_encode_alloc,
// cfgcodec_decode_alloc) or c_into (into a buffer the caller keeps), on
// 4 KiB, 1 MiB and 64 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cfgcodec.h"
#include "cfgcodec/format/Format.h"

namespace {

constexpr std::int64_t kSizes[] = {4 << 10, 1 << 20, 64 << 20};
constexpr std::uint32_t kKey = 0x5A3CC3A5u;

std::vector<std::uint8_t> RandomPlain(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937_64 random(7);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t v = random();
    std::memcpy(bytes.data() + i, &v, 8);
  }
  return bytes;
}

void Count(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void CxxEncode(benchmark::State& state) {
  const auto plain = RandomPlain(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cfgcodec::EncodeBytes(plain, kKey));
  Count(state, plain.size());
}

void CAllocEncode(benchmark::State& state) {
  const auto plain = RandomPlain(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    void* out = nullptr;
    size_t size = 0;
    if (cfgcodec_encode_alloc(plain.data(), plain.size(), kKey, 0, &out, &size) != CFGCODEC_OK)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out);
    cfgcodec_free(out);
  }
  Count(state, plain.size());
}

void CIntoEncode(benchmark::State& state) {
  const auto plain = RandomPlain(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> out(plain.size() + CFGCODEC_HEADER_SIZE);
  for (auto _ : state) {
    size_t size = 0;
    if (cfgcodec_encode(plain.data(), plain.size(), kKey, 0, out.data(), out.size(), &size) != CFGCODEC_OK)
      state.SkipWithError("encode failed");
    benchmark::ClobberMemory();
  }
  Count(state, plain.size());
}

void CxxDecode(benchmark::State& state) {
  const auto encoded = cfgcodec::EncodeBytes(RandomPlain(static_cast<std::size_t>(state.range(0))), kKey);
  std::vector<std::uint8_t> plain;
  for (auto _ : state) {
    if (!cfgcodec::DecodeBytes(encoded, kKey, plain).ok()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(plain.data());
  }
  Count(state, encoded.size());
}

void CAllocDecode(benchmark::State& state) {
  const auto encoded = cfgcodec::EncodeBytes(RandomPlain(static_cast<std::size_t>(state.range(0))), kKey);
  for (auto _ : state) {
    void* out = nullptr;
    size_t size = 0;
    if (cfgcodec_decode_alloc(encoded.data(), encoded.size(), kKey, 0, &out, &size) != CFGCODEC_OK)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
    cfgcodec_free(out);
  }
  Count(state, encoded.size());
}

void CIntoDecode(benchmark::State& state) {
  const auto encoded = cfgcodec::EncodeBytes(RandomPlain(static_cast<std::size_t>(state.range(0))), kKey);
  std::vector<std::uint8_t> out(encoded.size());
  for (auto _ : state) {
    size_t size = 0;
    if (cfgcodec_decode(encoded.data(), encoded.size(), kKey, 0, out.data(), out.size(), &size) != CFGCODEC_OK)
      state.SkipWithError("decode failed");
    benchmark::ClobberMemory();
  }
  Count(state, encoded.size());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const std::int64_t size : kSizes) {
    benchmark::RegisterBenchmark("Buffer/cxx_encode", CxxEncode)->Arg(size);
    benchmark::RegisterBenchmark("Buffer/c_alloc_encode", CAllocEncode)->Arg(size);
    benchmark::RegisterBenchmark("Buffer/c_into_encode", CIntoEncode)->Arg(size);
    benchmark::RegisterBenchmark("Buffer/cxx_decode", CxxDecode)->Arg(size);
    benchmark::RegisterBenchmark("Buffer/c_alloc_decode", CAllocDecode)->Arg(size);
    benchmark::RegisterBenchmark("Buffer/c_into_decode", CIntoDecode)->Arg(size);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
