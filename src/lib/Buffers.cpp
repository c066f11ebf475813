// Whole encoded files in memory: encode, decode and check, into the caller's
// buffer or one of the library's. Over the I/O-free format alone, so that it
// builds for a target without files.
#include <cstdlib>
#include <cstring>
#include <span>

#include "Boundary.h"
#include "cfgcodec.h"
#include "cfgcodec/format/Format.h"

namespace cfgcodec::lib {
namespace {

constexpr unsigned kBufferFlags = 0;

// The header of `encoded` judged, its stored CRC-32 in `storedCrc`.
cfgcodec_status JudgeHeader(const std::uint8_t* encoded, std::size_t size, std::uint32_t& storedCrc) {
  const HeaderCheck header = CheckHeader(std::span(encoded, size < kHeaderSize ? size : kHeaderSize));
  storedCrc = header.storedCrc;
  return static_cast<cfgcodec_status>(header.status);
}

// Signature, length and checksum of a whole encoded file.
cfgcodec_status CheckEncoded(const std::uint8_t* encoded, std::size_t size) {
  std::uint32_t storedCrc = 0;
  if (const cfgcodec_status header = JudgeHeader(encoded, size, storedCrc); header != CFGCODEC_OK) return header;
  if (Crc32Update(0, encoded + kHeaderSize, size - kHeaderSize) != storedCrc) return CFGCODEC_CHECKSUM_MISMATCH;
  return CFGCODEC_OK;
}

void EncodeInto(const std::uint8_t* plain, std::size_t size, std::uint32_t key, std::uint8_t* out) {
  if (size != 0) std::memcpy(out + kHeaderSize, plain, size);
  PayloadTransform transform(Direction::Encode, key);
  transform.Process(out + kHeaderSize, size);
  const EncodedHeader header = BuildHeader(transform.crc());
  std::memcpy(out, header.data(), header.size());
}

// The checksum was proven over the input first; the plain bytes are then
// copied and unscrambled a cache-sized piece at a time, so that each piece is
// still in the cache when it is unscrambled (a multiple of 4, so the words
// stay aligned).
constexpr std::size_t kPiece = 64 << 10;

// `encoded` checked already.
void DecodeInto(const std::uint8_t* encoded, std::size_t size, std::uint32_t key, std::uint8_t* out) {
  const std::size_t payload = size - kHeaderSize;
  for (std::size_t at = 0; at < payload; at += kPiece) {
    const std::size_t piece = payload - at < kPiece ? payload - at : kPiece;
    std::memcpy(out + at, encoded + kHeaderSize + at, piece);
    ScramblePayload(out + at, piece, key);
  }
}

cfgcodec_status CheckCall(const void* in, std::size_t size, unsigned flags) {
  if (const cfgcodec_status bytes = CheckBytes(in, size); bytes != CFGCODEC_OK) return bytes;
  if (UnknownFlags(flags, kBufferFlags)) return CFGCODEC_UNKNOWN_FLAGS;
  return CFGCODEC_OK;
}

// The checks of a call into the caller's buffer, before any byte is written.
cfgcodec_status CheckInto(const void* in, std::size_t size, unsigned flags, const void* out, std::size_t capacity,
                          const size_t* outSize) {
  if (outSize == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status call = CheckCall(in, size, flags); call != CFGCODEC_OK) return call;
  if (const cfgcodec_status bytes = CheckBytes(out, capacity); bytes != CFGCODEC_OK) return bytes;
  if (Overlap(in, size, out, capacity)) return CFGCODEC_BUFFERS_OVERLAP;
  return CFGCODEC_OK;
}

// A buffer of `size` bytes for the caller to free with cfgcodec_free; one
// byte at least, so that an empty result is not NULL.
std::uint8_t* Allocate(std::size_t size) { return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)); }

}  // namespace
}  // namespace cfgcodec::lib

using namespace cfgcodec::lib;
using cfgcodec::kHeaderSize;

extern "C" {

size_t cfgcodec_encoded_size(size_t plain_size) {
  return plain_size > kLargestObject - kHeaderSize ? 0 : plain_size + kHeaderSize;
}

cfgcodec_status cfgcodec_encode(const void* plain, size_t plain_size, uint32_t key, unsigned flags, void* out,
                                size_t capacity, size_t* out_size) {
  if (const cfgcodec_status call = CheckInto(plain, plain_size, flags, out, capacity, out_size); call != CFGCODEC_OK)
    return call;
  const std::size_t needed = cfgcodec_encoded_size(plain_size);
  if (needed == 0) return CFGCODEC_TOO_LARGE;
  *out_size = needed;
  if (capacity < needed) return CFGCODEC_BUFFER_TOO_SMALL;
  EncodeInto(static_cast<const std::uint8_t*>(plain), plain_size, key, static_cast<std::uint8_t*>(out));
  return CFGCODEC_OK;
}

cfgcodec_status cfgcodec_decode(const void* encoded, size_t encoded_size, uint32_t key, unsigned flags, void* out,
                                size_t capacity, size_t* out_size) {
  if (const cfgcodec_status call = CheckInto(encoded, encoded_size, flags, out, capacity, out_size);
      call != CFGCODEC_OK)
    return call;
  const auto* bytes = static_cast<const std::uint8_t*>(encoded);
  std::uint32_t storedCrc = 0;
  if (const cfgcodec_status header = JudgeHeader(bytes, encoded_size, storedCrc); header != CFGCODEC_OK)
    return header;
  const std::size_t needed = encoded_size - kHeaderSize;
  if (capacity < needed) {
    *out_size = needed;
    return CFGCODEC_BUFFER_TOO_SMALL;
  }
  if (const cfgcodec_status sound = CheckEncoded(bytes, encoded_size); sound != CFGCODEC_OK) return sound;
  DecodeInto(bytes, encoded_size, key, static_cast<std::uint8_t*>(out));
  *out_size = needed;
  return CFGCODEC_OK;
}

cfgcodec_status cfgcodec_encode_alloc(const void* plain, size_t plain_size, uint32_t key, unsigned flags, void** out,
                                      size_t* out_size) {
  if (out == nullptr || out_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status call = CheckCall(plain, plain_size, flags); call != CFGCODEC_OK) return call;
  const std::size_t needed = cfgcodec_encoded_size(plain_size);
  if (needed == 0) return CFGCODEC_TOO_LARGE;
  std::uint8_t* buffer = Allocate(needed);
  if (buffer == nullptr) return CFGCODEC_OUT_OF_MEMORY;
  EncodeInto(static_cast<const std::uint8_t*>(plain), plain_size, key, buffer);
  *out = buffer;
  *out_size = needed;
  return CFGCODEC_OK;
}

cfgcodec_status cfgcodec_decode_alloc(const void* encoded, size_t encoded_size, uint32_t key, unsigned flags,
                                      void** out, size_t* out_size) {
  if (out == nullptr || out_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status call = CheckCall(encoded, encoded_size, flags); call != CFGCODEC_OK) return call;
  const auto* bytes = static_cast<const std::uint8_t*>(encoded);
  if (const cfgcodec_status sound = CheckEncoded(bytes, encoded_size); sound != CFGCODEC_OK) return sound;
  std::uint8_t* buffer = Allocate(encoded_size - kHeaderSize);
  if (buffer == nullptr) return CFGCODEC_OUT_OF_MEMORY;
  DecodeInto(bytes, encoded_size, key, buffer);
  *out = buffer;
  *out_size = encoded_size - kHeaderSize;
  return CFGCODEC_OK;
}

cfgcodec_status cfgcodec_check(const void* encoded, size_t encoded_size, unsigned flags) {
  if (const cfgcodec_status call = CheckCall(encoded, encoded_size, flags); call != CFGCODEC_OK) return call;
  return CheckEncoded(static_cast<const std::uint8_t*>(encoded), encoded_size);
}

void cfgcodec_free(void* memory) { std::free(memory); }

}  // extern "C"
