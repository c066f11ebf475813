// What the C library's tests share: bytes through the C API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cfgcodec.h"

namespace lib_test {

inline constexpr std::uint32_t kKey = 0x1234ABCDu;

// The encoded form of `plain` from cfgcodec_encode_alloc; empty on failure.
inline Bytes EncodedByLibrary(const Bytes& plain, std::uint32_t key = kKey) {
  void* out = nullptr;
  size_t size = 0;
  if (cfgcodec_encode_alloc(plain.data(), plain.size(), key, 0, &out, &size) != CFGCODEC_OK) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(out);
  Bytes encoded(bytes, bytes + size);
  cfgcodec_free(out);
  return encoded;
}

inline std::string Text(const char* data, size_t size) { return std::string(data, size); }

}  // namespace lib_test
