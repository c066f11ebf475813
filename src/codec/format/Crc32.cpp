// Crc32 and Crc32Update, and the table of implementations behind them, from
// which the first the processor supports is chosen once per process.
#include <iterator>

#include "Implementations.h"
#include "cfgcodec/format/Format.h"

namespace cfgcodec {

namespace {

bool Always() { return true; }

// Order is preference: the first entry whose test passes is used, so the portable one, which
// passes everywhere, must stay last.
constexpr Crc32Implementation kCrc32Implementations[] = {
    {"vpclmul", &Crc32UpdateVpclmul, &Crc32VpclmulSupported},
    {"clmul", &Crc32UpdateClmul, &Crc32ClmulSupported},
    {"portable", &Crc32UpdatePortable, &Always},
};

}  // namespace

std::span<const Crc32Implementation> Crc32Implementations() { return kCrc32Implementations; }

const Crc32Implementation& ActiveCrc32Implementation() {
  // The explicit return type keeps this a reference into the table; a deduced one would return a
  // copy.
  static const Crc32Implementation& active = [] () -> const Crc32Implementation& {
    for (const Crc32Implementation& candidate : kCrc32Implementations)
      if (candidate.supported()) return candidate;
    return kCrc32Implementations[std::size(kCrc32Implementations) - 1];
  }();
  return active;
}

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  static const Crc32UpdateFn update = ActiveCrc32Implementation().update;
  // Empty input leaves the running checksum as it was, and data is not read.
  if (size == 0) return crc;
  return update(crc, data, size);
}

}  // namespace cfgcodec

std::uint32_t Crc32(const std::uint8_t* data, std::int32_t count) {
  // A negative count must stop here: cast to size_t, -1 would become the largest size and the read
  // would run past the buffer.
  if (count <= 0) return 0;
  return cfgcodec::Crc32Update(0, data, static_cast<std::size_t>(count));
}
