// What every function of cfgcodec.h does at its edge: no exception crosses
// into C, and the checks of arguments every function makes alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "cfgcodec.h"

namespace cfgcodec::lib {

// Runs `body`, turning an exception into a status: running out of memory is
// the caller's to know; anything else is a fault of ours.
template <class Body>
cfgcodec_status Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return CFGCODEC_OUT_OF_MEMORY;
  } catch (...) {
    return CFGCODEC_INTERNAL_ERROR;
  }
}

// No object is larger than this, so no size above it is one a caller holds.
inline constexpr std::size_t kLargestObject = static_cast<std::size_t>(PTRDIFF_MAX);

// A pointer with a size: NULL only with none, and no size past any object.
inline cfgcodec_status CheckBytes(const void* data, std::size_t size) {
  if (size > kLargestObject) return CFGCODEC_TOO_LARGE;
  if (data == nullptr && size != 0) return CFGCODEC_INVALID_ARGUMENT;
  return CFGCODEC_OK;
}

// Whether [a, a + aSize) and [b, b + bSize) share a byte (sizes checked first).
inline bool Overlap(const void* a, std::size_t aSize, const void* b, std::size_t bSize) {
  if (a == nullptr || b == nullptr || aSize == 0 || bSize == 0) return false;
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  return first < second + bSize && second < first + aSize;
}

inline bool UnknownFlags(unsigned flags, unsigned known) { return (flags & ~known) != 0; }

}  // namespace cfgcodec::lib
