// Crc32 entry points and the choice, made once per process, of the path behind them.
#include "Crc32.h"

#include <cstdlib>
#include <cstring>

#include "Crc32Paths.h"

namespace {

using UpdateFn = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

// Sends checksum work to one of three update functions, with the environment override ranking
// above both processor checks. The choice and its function pointer sit in function-local statics,
// so changing the variable after first use has no effect.
bool PortableForced() {
  const char* value = std::getenv(kCrc32ForcePortableVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

Crc32Path ChoosePath() {
  if (PortableForced()) return Crc32Path::Portable;
  if (Crc32VpclmulSupported()) return Crc32Path::Vpclmul;
  if (Crc32ClmulSupported()) return Crc32Path::Clmul;
  return Crc32Path::Portable;
}

UpdateFn ActiveUpdate() {
  static const UpdateFn update = [] {
    switch (Crc32ActivePath()) {
      case Crc32Path::Vpclmul: return &Crc32UpdateVpclmul;
      case Crc32Path::Clmul: return &Crc32UpdateClmul;
      case Crc32Path::Portable: break;
    }
    return &Crc32UpdatePortable;
  }();
  return update;
}

}  // namespace

Crc32Path Crc32ActivePath() {
  static const Crc32Path path = ChoosePath();
  return path;
}

std::uint32_t Crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  // Returns the running checksum untouched, so an empty piece neither reads data nor triggers the
  // path choice.
  if (size == 0) return crc;
  return ActiveUpdate()(crc, data, size);
}

std::uint32_t Crc32(const std::uint8_t* data, std::int32_t count) {
  // Must precede the cast: a count of -1 would become the largest size_t value.
  if (count <= 0) return 0;
  return Crc32Update(0, data, static_cast<std::size_t>(count));
}
