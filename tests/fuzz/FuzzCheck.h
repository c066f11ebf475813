// What the fuzz targets share: a check that stops the run with a message (so
// libFuzzer keeps the input as a crash), and in-memory models of the encoded
// format to hold the file-based codec against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "TempDir.h"
#include "cfgcodec/format/Format.h"

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

// The CRC-32 as zlib computes it, independent of the codec's own.
std::uint32_t ReferenceCrc32(std::span<const std::uint8_t> bytes);

// The payload transform written out byte by byte: each byte of a whole word
// XORed with its byte of the key, the 1-3 byte tail as it is.
Bytes ReferenceScramble(std::span<const std::uint8_t> bytes, std::uint32_t key);

// The file `plain` encodes to with `key`.
Bytes ReferenceEncode(std::span<const std::uint8_t> plain, std::uint32_t key);

// True when `file` is a sound encoded file: signature, full header and a
// matching checksum.
bool ReferenceIsSound(std::span<const std::uint8_t> file);

// What decoding `file` must report: Success, NotEncoded, HeaderTruncated or
// ChecksumMismatch.
cfgcodec::CodecStatus ReferenceStatus(std::span<const std::uint8_t> file);


