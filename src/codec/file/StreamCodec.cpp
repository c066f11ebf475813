// Two-pass encode and decode of a regular file to a sink, opening an
// operation's input, and the file layer's public operations where one side
// is a stream.
#include "StreamCodec.h"

#include "SpoolFile.h"
#include "EncodedHeader.h"
#include "OutputFile.h"
#include "cfgcodec/platform/FileLocks.h"

namespace cfgcodec {

namespace {

// Runs an encode or decode from an open, seekable file into a sink in two passes: the first only
// computes the checksum, the second sends the bytes and computes it again, so a difference shows
// that the input changed in between. Path inputs are opened and their outcome turned into a
// status, while a stream that goes to another stream is spooled to a file first. Stream to file
// and stream verification skip the spool and pass the descriptor on with kReadToEnd as its size.
ChunkSink WriteTo(Stream output) {
  return [fd = static_cast<int>(output.native())](const std::uint8_t* data, std::size_t size) {
    return WriteFully(fd, data, size) ? 0 : LastSystemError();
  };
}

CodecResult Rewound(const InputFile& input, std::uint64_t offset) {
  if (SeekFile(input.handle.get(), offset)) return {};
  return {CodecStatus::InputUnreadable, LastSystemError()};
}

CodecResult EncodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  const int fd = input.handle.get();
  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  // No sink is passed, so this pass yields only the checksum that the header needs.
  const PumpResult first = PumpPayload(fd, input.size, Direction::Encode, key, {});
  if (!first.result.ok()) return first.result;

  const EncodedHeader header = BuildHeader(first.crc);
  if (const int error = sink(header.data(), header.size()); error != 0)
    return {CodecStatus::WriteFailed, error};

  // The first pass left the descriptor at the end of the input, so without this seek the second
  // would find nothing to read.
  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  const PumpResult second = PumpPayload(fd, input.size, Direction::Encode, key, sink);
  if (!second.result.ok()) return second.result;
  // Same length, other bytes: the header already sent no longer fits them.
  if (second.crc != first.crc) return {CodecStatus::InputChanged, 0};
  return {};
}

CodecResult DecodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  // The payload pass below does not seek, so it relies on this read leaving the descriptor just
  // past the header.
  const HeaderRead header = ReadEncodedHeader(input.handle.get(), input.size);
  if (!header.result.ok()) return header.result;

  const int fd = input.handle.get();
  // The subtraction is unsigned and would wrap for a size below kHeaderSize, so it has to stay
  // after the header check.
  const std::uint64_t payload = input.size - kHeaderSize;
  const PumpResult first = PumpPayload(fd, payload, Direction::Decode, key, {});
  if (!first.result.ok()) return first.result;
  // Nothing has reached the sink yet, so a mismatch here ends the decode with no output at all.
  if (first.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};

  if (const CodecResult r = Rewound(input, kHeaderSize); !r.ok()) return r;
  const PumpResult second = PumpPayload(fd, payload, Direction::Decode, key, sink);
  if (!second.result.ok()) return second.result;
  // The same payload matched a moment ago, so a mismatch now means the file changed. The sink has
  // already received the decoded bytes by then.
  if (second.crc != header.storedCrc) return {CodecStatus::InputChanged, 0};
  return {};
}

}  // namespace

namespace {

// What an attempt to open an operation's input came to, as a result.
CodecResult InputOpened(OpenInputResult opened) {
  switch (opened) {
    case OpenInputResult::Ok: return {};
    case OpenInputResult::NotRegularFile: return {CodecStatus::InputNotRegular, 0};
    case OpenInputResult::DeviceName: return {CodecStatus::InputDeviceName, 0};
    case OpenInputResult::SizeUnknown: return {CodecStatus::InputSizeUnknown, 0};
    case OpenInputResult::SymbolicLink: return {CodecStatus::InputThroughLink, 0};
    // Only this case carries a system error, which is read right after the switch before another
    // call can replace it.
    case OpenInputResult::Unreadable: break;
  }
  return {CodecStatus::InputUnreadable, LastSystemError()};
}

}  // namespace

CodecResult OpenCodecInput(const char* path, InputFile& input) { return InputOpened(OpenInputFile(path, input)); }

CodecResult OpenCodecInputToRewrite(const char* path, InputFile& input, platform::FileIdentity& identity) {
  if (const CodecResult r = InputOpened(OpenInputFileToRewrite(path, input)); !r.ok()) return r;
  const int fd = input.handle.get();
  // The open measured the file before any rewrite it waited for.
  if (!platform::IdentityOf(fd, identity)) return {CodecStatus::InputUnreadable, LastSystemError()};
  input.size = identity.size;
  return {};
}

CodecResult OpenCodecInputBeneath(const InputRoot& root, const char* relative, bool followLastLink,
                                  InputFile& input) {
  return InputOpened(OpenInputFileBeneath(root, relative, followLastLink, input));
}

// Both branches seek to the start themselves, so the input's current position does not matter, but
// it must be seekable.
CodecResult TransformFileToSink(Direction direction, InputFile& input, std::uint32_t key,
                                const ChunkSink& sink) {
  return direction == Direction::Encode ? EncodeFileToSink(input, key, sink)
                                        : DecodeFileToSink(input, key, sink);
}

CodecResult TransformStreamToFile(Direction direction, Stream input, const char* outputPath,
                                  std::uint32_t key, Durability durability) {
  return TransformDescriptorToFile(direction, static_cast<int>(input.native()), outputPath, key, kReadToEnd,
                                   OutputRole::NamedOutput, durability);
}

CodecResult TransformFileToStream(Direction direction, const char* inputPath, Stream output,
                                  std::uint32_t key) {
  InputFile input;
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  return TransformFileToSink(direction, input, key, WriteTo(output));
}

CodecResult TransformStreamToStream(Direction direction, Stream input, Stream output,
                                    std::uint32_t key) {
  SpoolResult spool = SpoolToTemporaryFile(static_cast<int>(input.native()));
  // From here on the work is on the spooled copy, and `spool` has to live until both passes over
  // its handle are done.
  if (!spool.result.ok()) return SpoolFailure(spool.result);
  return TransformFileToSink(direction, spool.file, key, WriteTo(output));
}

CodecResult VerifyEncodedFile(const char* path) {
  InputFile input;
  if (const CodecResult opened = OpenCodecInput(path, input); !opened.ok()) return opened;
  return VerifyEncoded(input.handle.get(), input.size);
}

CodecResult VerifyEncodedStream(Stream input) {
  // A stream has no size to give, so it is checked up to its end, whereas a file is checked
  // against its measured size.
  return VerifyEncoded(static_cast<int>(input.native()), kReadToEnd);
}

}  // namespace cfgcodec
