// SpoolToTemporaryFile: the stream, chunk by chunk, into an unnamed file, and
// how a failed spool is reported.
#include "SpoolFile.h"

#include <memory>

#include "PayloadPump.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec {

// Copies the bytes already taken from the descriptor, then what it still holds in kChunkSize
// pieces, into an anonymous file, and returns that file rewound with its byte total. The handle
// and size are filled in only on success, so callers must check the result first. A failed spool
// then goes through the second function, which rewords its status for the operation that asked.
SpoolResult SpoolToTemporaryFile(int fd, std::span<const std::uint8_t> start) {
  SpoolResult out;
  FileHandle spool = platform::OpenAnonymousFile(TemporaryFolder());
  if (!spool.valid()) {
    out.result = {CodecStatus::OutputNotWritable, LastSystemError()};
    return out;
  }
  if (!start.empty() && !WriteFully(spool.get(), start.data(), start.size())) {
    out.result = {CodecStatus::WriteFailed, LastSystemError()};
    return out;
  }

  const auto buffer = std::make_unique<std::uint8_t[]>(kChunkSize);
  // Counting from the start bytes keeps the size equal to the file's content: 6 bytes given and 10
  // more read make 16.
  std::uint64_t total = start.size();
  for (;;) {
    const std::int64_t got = ReadFully(fd, buffer.get(), kChunkSize);
    if (got < 0) {
      out.result = {CodecStatus::InputUnreadable, LastSystemError()};
      return out;
    }
    if (got == 0) break;
    if (!WriteFully(spool.get(), buffer.get(), static_cast<std::size_t>(got))) {
      out.result = {CodecStatus::WriteFailed, LastSystemError()};
      return out;
    }
    total += static_cast<std::uint64_t>(got);
    // ReadFully comes back short only at the end of the stream, so a partial chunk saves another
    // read.
    if (static_cast<std::size_t>(got) < kChunkSize) break;
  }
  if (!SeekFile(spool.get(), 0)) {
    out.result = {CodecStatus::InputUnreadable, LastSystemError()};
    return out;
  }
  out.file.handle = std::move(spool);
  out.file.size = total;
  return out;
}

CodecResult SpoolFailure(const CodecResult& spooled) {
  // Passed on unchanged, these two would read as a failure of the caller's own output.
  if (spooled.status == CodecStatus::OutputNotWritable || spooled.status == CodecStatus::WriteFailed)
    return {CodecStatus::SpoolFailed, spooled.systemError};
  return spooled;
}

}  // namespace cfgcodec
