// Google Benchmark program for the codec's hot loops:
//   Crc32/<path>/<bytes>        every CRC-32 path of this library, and the peers
//                               zlib crc32 and libdeflate_crc32, on 4 KiB, 1 MiB
//                               and 64 MiB buffers (bytes_per_second counters);
//   Scramble/<variant>/<bytes>  the word scramble's paths, against a plain
//                               scalar word loop;
//   Chunked/<chunk>             scramble then CRC-32 of a 64 MiB payload in
//                               chunks of a given size, as the file pump does.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Implementations.h"
#include "PayloadPump.h"
#include "cfgcodec/format/Format.h"

using namespace cfgcodec;

namespace {

constexpr std::size_t kSizes[] = {4 << 10, 1 << 20, 64 << 20};
constexpr std::uint32_t kKey = 0x5A3CC3A5u;

const std::vector<std::uint8_t>& Buffer(std::size_t size) {
  // One random buffer, large enough for every size, touched before timing.
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> b(kSizes[2]);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < b.size(); i += 8) {
      const std::uint64_t v = random();
      std::memcpy(b.data() + i, &v, 8);
    }
    return b;
  }();
  (void)size;
  return buffer;
}

using CrcFn = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

std::uint32_t Zlib(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  // zlib's crc32_z takes a size_t, so 64 MiB goes in one call like the others.
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

std::uint32_t Libdeflate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return libdeflate_crc32(crc, data, size);
}

void BM_Crc32(benchmark::State& state, CrcFn fn) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* data = Buffer(size).data();
  for (auto _ : state) {
    std::uint32_t crc = fn(0, data, size);
    benchmark::DoNotOptimize(crc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// A plain word loop, kept scalar on purpose: the
// reference the vectorised scramble is measured against.
__attribute__((noinline, optimize("no-tree-vectorize"))) void ScalarScramble(
    std::uint8_t* data, std::size_t size, std::uint32_t key) {
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t w;
    std::memcpy(&w, data + i, 4);
    w ^= key;
    std::memcpy(data + i, &w, 4);
  }
}

using ScrambleFn = void (*)(std::uint8_t*, std::size_t, std::uint32_t);

void BM_Scramble(benchmark::State& state, ScrambleFn fn) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> data(Buffer(size).begin(), Buffer(size).begin() + static_cast<long>(size));
  for (auto _ : state) {
    fn(data.data(), size, kKey);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

// What the pump does to each chunk (read aside): scramble it, then CRC it,
// over a payload larger than any cache.
void BM_Chunked(benchmark::State& state) {
  const auto chunkSize = static_cast<std::size_t>(state.range(0));
  const std::size_t total = kSizes[2];
  const std::uint8_t* source = Buffer(total).data();
  std::vector<std::uint8_t> chunk(chunkSize);
  for (auto _ : state) {
    std::uint32_t crc = 0;
    for (std::size_t done = 0; done < total; done += chunkSize) {
      const std::size_t n = total - done < chunkSize ? total - done : chunkSize;
      std::memcpy(chunk.data(), source + done, n);  // stands in for read()
      ScramblePayload(chunk.data(), n, kKey);
      crc = Crc32Update(crc, chunk.data(), n);
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(total));
}

void RegisterCrc(const std::string& name, CrcFn fn) {
  for (const std::size_t size : kSizes)
    benchmark::RegisterBenchmark(("Crc32/" + name).c_str(), BM_Crc32, fn)
        ->Arg(static_cast<std::int64_t>(size));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  benchmark::AddCustomContext("crc32_active_path", ActiveCrc32Implementation().name);
  benchmark::AddCustomContext("scramble_active_path", ActiveScrambleImplementation().name);
  benchmark::AddCustomContext("chunk_size", std::to_string(kChunkSize));

  RegisterCrc("dispatched", &Crc32Update);
  for (const Crc32Implementation& each : Crc32Implementations())
    if (each.supported()) RegisterCrc(each.name, each.update);
  RegisterCrc("zlib", &Zlib);
  RegisterCrc("libdeflate", &Libdeflate);

  for (const std::int64_t size : {std::int64_t{4} << 10, std::int64_t{128} << 10, std::int64_t{1} << 20}) {
    benchmark::RegisterBenchmark("Scramble/dispatched", BM_Scramble, &ScramblePayload)->Arg(size);
    for (const ScrambleImplementation& each : ScrambleImplementations())
      if (each.supported())
        benchmark::RegisterBenchmark((std::string("Scramble/") + each.name).c_str(), BM_Scramble,
                                     each.scramble)
            ->Arg(size);
    benchmark::RegisterBenchmark("Scramble/scalar_loop", BM_Scramble, &ScalarScramble)->Arg(size);
  }
  for (const std::int64_t chunk : {16, 32, 64, 128, 256, 512, 1024, 4096})
    benchmark::RegisterBenchmark("Chunked", BM_Chunked)->Arg(chunk << 10)->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
