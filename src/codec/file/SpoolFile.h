// Holding a stream in a temporary file so that it can be read more than once
// while memory stays bounded. The file is unnamed from the start (or unlinked
// at once where the file system cannot do that), so nothing is left behind
// however the process ends.
#pragma once

#include <cstdint>
#include <span>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"

namespace cfgcodec {

struct SpoolResult {
  // InputUnreadable: reading the stream failed. OutputNotWritable: no
  // temporary file could be made. WriteFailed: writing it failed (a full disk).
  CodecResult result;
  InputFile file;  // on success: the spooled bytes, positioned at the start
};

// Copies `start` (bytes already read from `fd`), then `fd` to its end, into a
// temporary file in $TMPDIR (or /tmp).
SpoolResult SpoolToTemporaryFile(int fd, std::span<const std::uint8_t> start = {});

// A failed spool as the operation that needed it reports it: SpoolFailed
// (with the system's error) when no copy could be kept, the stream's own read
// error otherwise.
CodecResult SpoolFailure(const CodecResult& spooled);

}  // namespace cfgcodec
