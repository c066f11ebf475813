// Two-pass encode and decode of a regular file to a sink, and one-pass encode
// and decode of a stream into a safely replaced file.
#include "StreamCodec.h"

#include <unistd.h>

#include <cerrno>

#include "EncodedHeader.h"
#include "ReplacingFile.h"

namespace {

// Encodes and decodes in two shapes that differ in when the checksum becomes known. A seekable
// file is read twice: the first pass only computes the checksum, the second sends bytes to the
// sink, and the two checksums are compared to catch a change in between. A stream can be read only
// once, so its output goes to a ReplacingFile that is committed after the checksum is settled; any
// earlier return lets its destructor drop the unfinished output.
bool SeekTo(const InputFile& input, std::uint64_t offset) {
  return ::lseek(input.handle.get(), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool Emit(const ChunkSink& sink, const std::uint8_t* data, std::size_t size) {
  // Cleared so that a sink returning false without setting errno is reported by SinkFailure as
  // EIO, not with a stale code from an earlier call.
  errno = 0;
  return sink(data, size);
}

CodecResult SinkFailure() { return {CodecStatus::WriteFailed, errno != 0 ? errno : EIO}; }

void StoreHeader(std::uint8_t (&header)[kHeaderSize], std::uint32_t crc) {
  header[0] = kSignature0;
  header[1] = kSignature1;
  // Least significant byte first, matching ReadEncodedHeader: 0x11223344 is stored as 44 33 22 11
  // in bytes 2 to 5.
  for (int i = 0; i < 4; ++i) header[2 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

ChunkSink WriteTo(ReplacingFile& output) {
  // Holds output by reference, so the sink must not outlive it. PumpPayload reads errno when a
  // sink fails, hence the copy from error().
  return [&output](const std::uint8_t* data, std::size_t size) {
    if (output.Write(data, size)) return true;
    errno = output.error();
    return false;
  };
}

CodecResult OpenOutput(const char* path, OutputRole role, ReplacingFile& output) {
  if (output.Open(path, role)) return {};
  // Tested before the general case because Open also sets an error code for this refusal.
  if (output.targetNotRegular()) return {CodecStatus::OutputNotRegular, 0};
  return {CodecStatus::OutputNotWritable, output.error()};
}

CodecResult Committed(ReplacingFile& output) {
  if (output.Commit()) return {};
  return {CodecStatus::WriteFailed, output.error()};
}

}  // namespace

CodecResult OpenCodecInput(const char* path, InputFile& input) {
  errno = 0;
  switch (OpenInputFile(path, input)) {
    case OpenInputResult::Ok: return {};
    case OpenInputResult::NotRegularFile: return {CodecStatus::InputNotRegular, 0};
    case OpenInputResult::SizeUnknown: return {CodecStatus::InputSizeUnknown, 0};
    case OpenInputResult::Unreadable: break;
  }
  return {CodecStatus::InputUnreadable, errno};
}

CodecResult EncodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  const int fd = input.handle.get();
  if (!SeekTo(input, 0)) return {CodecStatus::InputUnreadable, errno};
  // The empty sink makes this a checksum-only pass. The checksum covers the scrambled bytes, so
  // the key is needed even though nothing is written.
  const PumpResult first = PumpPayload(fd, input.size, PayloadDirection::Encode, key, {});
  if (!first.result.ok()) return first.result;

  std::uint8_t header[kHeaderSize];
  StoreHeader(header, first.crc);
  if (!Emit(sink, header, sizeof header)) return SinkFailure();

  // The first pass left the position at the end of the input.
  if (!SeekTo(input, 0)) return {CodecStatus::InputUnreadable, errno};
  const PumpResult second = PumpPayload(fd, input.size, PayloadDirection::Encode, key, sink);
  if (!second.result.ok()) return second.result;
  // Same length, other bytes: the header already sent no longer fits them.
  if (second.crc != first.crc) return {CodecStatus::InputChanged, 0};
  return {};
}

CodecResult DecodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  if (!SeekTo(input, 0)) return {CodecStatus::InputUnreadable, errno};
  const EncodedHeader header = ReadEncodedHeader(input.handle.get(), input.size);
  if (!header.result.ok()) return header.result;

  const int fd = input.handle.get();
  // Cannot wrap, since ReadEncodedHeader has already rejected a size below kHeaderSize. It also
  // left the position just past the header, where the first pass starts.
  const std::uint64_t payload = input.size - kHeaderSize;
  const PumpResult first = PumpPayload(fd, payload, PayloadDirection::Decode, key, {});
  if (!first.result.ok()) return first.result;
  // A damaged file stops here, before the sink has received a single byte.
  if (first.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};

  if (!SeekTo(input, kHeaderSize)) return {CodecStatus::InputUnreadable, errno};
  const PumpResult second = PumpPayload(fd, payload, PayloadDirection::Decode, key, sink);
  if (!second.result.ok()) return second.result;
  // By now the sink has received the whole payload, so a caller must discard what it took when
  // this fails.
  if (second.crc != header.storedCrc) return {CodecStatus::InputChanged, 0};
  return {};
}

CodecResult EncodeStreamToFile(int fd, const char* outputPath, std::uint32_t key,
                               std::uint64_t length, OutputRole role) {
  ReplacingFile output;
  if (const CodecResult r = OpenOutput(outputPath, role, output); !r.ok()) return r;

  // The checksum is known only at the end of the stream: the header goes out
  // with a zero checksum and is patched before the file is put in place.
  std::uint8_t header[kHeaderSize];
  StoreHeader(header, 0);
  if (!output.Write(header, sizeof header)) return {CodecStatus::WriteFailed, output.error()};

  const PumpResult pumped = PumpPayload(fd, length, PayloadDirection::Encode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;

  StoreHeader(header, pumped.crc);
  // Overwrites just the four checksum bytes at offset 2; the two signature bytes before them stay
  // as first written.
  if (!output.WriteAt(header + 2, 4, 2)) return {CodecStatus::WriteFailed, output.error()};
  return Committed(output);
}

CodecResult DecodeStreamToFile(int fd, const char* outputPath, std::uint32_t key,
                               std::uint64_t length, OutputRole role) {
  // The header is judged before the output is touched.
  const EncodedHeader header = ReadEncodedHeader(fd, length);
  if (!header.result.ok()) return header.result;

  ReplacingFile output;
  if (const CodecResult r = OpenOutput(outputPath, role, output); !r.ok()) return r;
  // An open-ended length is passed on as it is, because subtracting from the kReadToEnd marker
  // would turn it into an ordinary length.
  const std::uint64_t payload = length == kReadToEnd ? kReadToEnd : length - kHeaderSize;
  const PumpResult pumped = PumpPayload(fd, payload, PayloadDirection::Decode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;
  // An unsound stream is known only at its end; the unfinished temporary file
  // is discarded with `output`.
  if (pumped.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return Committed(output);
}
