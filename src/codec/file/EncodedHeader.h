// Reading the 6-byte header of an encoded configuration file from an open
// file, and checking a whole encoded file without writing anything. Used
// where a file must be known sound before any of it is emitted, and by the
// command line's check.
#pragma once

#include <cstdint>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

struct HeaderRead {
  CodecResult result;
  std::uint32_t storedCrc = 0;  // valid when result is ok
};

// Reads the header at the descriptor's position. `size` is the whole file's
// size when it is known, kReadToEnd for a stream. Without the signature the
// result is NotEncoded; with it but fewer than 6 bytes, HeaderTruncated. A
// file that delivers fewer bytes than its known size gives InputChanged.
HeaderRead ReadEncodedHeader(int fd, std::uint64_t size);

// Reads an encoded file from the descriptor's position to its end (`size` as
// above) and compares the stored checksum with the payload's. Success,
// NotEncoded, HeaderTruncated, ChecksumMismatch, InputUnreadable or
// InputChanged.
CodecResult VerifyEncoded(int fd, std::uint64_t size);

}  // namespace cfgcodec
