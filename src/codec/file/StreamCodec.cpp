// Two-pass encode and decode of a regular file to a sink, one-pass encode and
// decode of a stream into a safely replaced file, and the file layer's public
// operations on files and streams built from them.
#include "codec/file/StreamCodec.h"

#include "codec/file/EncodedHeader.h"
#include "codec/file/ReplacingFile.h"
#include "codec/file/SpoolFile.h"

namespace cfgcodec {

namespace {

ChunkSink WriteTo(ReplacingFile& output) {
  return [&output](const std::uint8_t* data, std::size_t size) {
    return output.Write(data, size) ? 0 : output.error();
  };
}

ChunkSink WriteTo(Stream output) {
  return [fd = static_cast<int>(output.native())](const std::uint8_t* data, std::size_t size) {
    return WriteFully(fd, data, size) ? 0 : LastSystemError();
  };
}

// `input`, when given, is the operation's input file, closed before the new
// content takes the output's place: Windows cannot replace a file that is
// still open, and input and output may be the same file.
CodecResult Committed(ReplacingFile& output, FileHandle* input) {
  if (input != nullptr) input->close();  // fully read; a read handle's close loses nothing
  if (output.Commit()) return {};
  return {CodecStatus::WriteFailed, output.error()};
}

CodecResult Rewound(const InputFile& input, std::uint64_t offset) {
  if (SeekFile(input.handle.get(), offset)) return {};
  return {CodecStatus::InputUnreadable, LastSystemError()};
}

CodecResult EncodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  const int fd = input.handle.get();
  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  const PumpResult first = PumpPayload(fd, input.size, Direction::Encode, key, {});
  if (!first.result.ok()) return first.result;

  const EncodedHeader header = BuildHeader(first.crc);
  if (const int error = sink(header.data(), header.size()); error != 0)
    return {CodecStatus::WriteFailed, error};

  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  const PumpResult second = PumpPayload(fd, input.size, Direction::Encode, key, sink);
  if (!second.result.ok()) return second.result;
  // Same length, other bytes: the header already sent no longer fits them.
  if (second.crc != first.crc) return {CodecStatus::InputChanged, 0};
  return {};
}

CodecResult DecodeFileToSink(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  if (const CodecResult r = Rewound(input, 0); !r.ok()) return r;
  const HeaderRead header = ReadEncodedHeader(input.handle.get(), input.size);
  if (!header.result.ok()) return header.result;

  const int fd = input.handle.get();
  const std::uint64_t payload = input.size - kHeaderSize;
  const PumpResult first = PumpPayload(fd, payload, Direction::Decode, key, {});
  if (!first.result.ok()) return first.result;
  if (first.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};

  if (const CodecResult r = Rewound(input, kHeaderSize); !r.ok()) return r;
  const PumpResult second = PumpPayload(fd, payload, Direction::Decode, key, sink);
  if (!second.result.ok()) return second.result;
  if (second.crc != header.storedCrc) return {CodecStatus::InputChanged, 0};
  return {};
}

// Writes the whole output to `output`'s temporary file, not yet committed.
CodecResult EncodeDescriptorToFile(int fd, const char* outputPath, std::uint32_t key,
                                   std::uint64_t length, unsigned newFileMode, OutputRole role,
                                   Durability durability, ReplacingFile& output) {
  if (const CodecResult r = OpenOutput(outputPath, role, durability, output, newFileMode); !r.ok())
    return r;

  // The checksum is known only at the end of the stream: the header goes out
  // with a zero checksum and is patched before the file is put in place.
  EncodedHeader header = BuildHeader(0);
  if (!output.Write(header.data(), header.size())) return {CodecStatus::WriteFailed, output.error()};

  const PumpResult pumped = PumpPayload(fd, length, Direction::Encode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;

  header = BuildHeader(pumped.crc);
  if (!output.WriteAt(header.data() + 2, 4, 2)) return {CodecStatus::WriteFailed, output.error()};
  return {};
}

CodecResult DecodeDescriptorToFile(int fd, const char* outputPath, std::uint32_t key,
                                   std::uint64_t length, unsigned newFileMode, OutputRole role,
                                   Durability durability, ReplacingFile& output) {
  // The header is judged before the output is touched.
  const HeaderRead header = ReadEncodedHeader(fd, length);
  if (!header.result.ok()) return header.result;

  if (const CodecResult r = OpenOutput(outputPath, role, durability, output, newFileMode); !r.ok())
    return r;
  const std::uint64_t payload = length == kReadToEnd ? kReadToEnd : length - kHeaderSize;
  const PumpResult pumped = PumpPayload(fd, payload, Direction::Decode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;
  // An unsound stream is known only at its end; the unfinished temporary file
  // is discarded with `output`.
  if (pumped.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return {};
}

CodecResult WriteDescriptorToFile(Direction direction, int fd, const char* outputPath, std::uint32_t key,
                                  std::uint64_t length, unsigned newFileMode, OutputRole role,
                                  Durability durability, ReplacingFile& output) {
  return direction == Direction::Encode
             ? EncodeDescriptorToFile(fd, outputPath, key, length, newFileMode, role, durability, output)
             : DecodeDescriptorToFile(fd, outputPath, key, length, newFileMode, role, durability, output);
}

CodecResult DescriptorToFile(Direction direction, int fd, const char* outputPath, std::uint32_t key,
                             std::uint64_t length, unsigned newFileMode, OutputRole role,
                             Durability durability, FileHandle* input) {
  ReplacingFile output;
  if (const CodecResult r = WriteDescriptorToFile(direction, fd, outputPath, key, length, newFileMode, role,
                                                  durability, output);
      !r.ok())
    return r;
  return Committed(output, input);
}

}  // namespace

CodecResult OpenOutput(const char* path, OutputRole role, Durability durability, ReplacingFile& output,
                       unsigned newFileMode) {
  if (output.Open(path, role, durability, newFileMode)) return {};
  if (output.targetNotRegular()) return {CodecStatus::OutputNotRegular, 0};
  switch (output.linkRefusal()) {
    case ReplacingFile::LinkRefusal::None: break;
    case ReplacingFile::LinkRefusal::Dangling: return {CodecStatus::OutputLinkDangling, 0};
    case ReplacingFile::LinkRefusal::Foreign: return {CodecStatus::OutputLinkForeign, 0};
    case ReplacingFile::LinkRefusal::Magic: return {CodecStatus::OutputLinkMagic, 0};
  }
  return {CodecStatus::OutputNotWritable, output.error()};
}

namespace {

// What an attempt to open an operation's input came to, as a result.
CodecResult InputOpened(OpenInputResult opened) {
  switch (opened) {
    case OpenInputResult::Ok: return {};
    case OpenInputResult::NotRegularFile: return {CodecStatus::InputNotRegular, 0};
    case OpenInputResult::SizeUnknown: return {CodecStatus::InputSizeUnknown, 0};
    case OpenInputResult::SymbolicLink: return {CodecStatus::InputThroughLink, 0};
    case OpenInputResult::Unreadable: break;
  }
  return {CodecStatus::InputUnreadable, LastSystemError()};
}

}  // namespace

CodecResult OpenCodecInput(const char* path, InputFile& input) { return InputOpened(OpenInputFile(path, input)); }

CodecResult OpenCodecInputBeneath(const InputRoot& root, const char* relative, bool followLastLink,
                                  InputFile& input) {
  return InputOpened(OpenInputFileBeneath(root, relative, followLastLink, input));
}

CodecResult TransformFileToSink(Direction direction, InputFile& input, std::uint32_t key,
                                const ChunkSink& sink) {
  return direction == Direction::Encode ? EncodeFileToSink(input, key, sink)
                                        : DecodeFileToSink(input, key, sink);
}

CodecResult TransformDescriptorToFile(Direction direction, int fd, const char* outputPath,
                                      std::uint32_t key, std::uint64_t length, OutputRole role,
                                      Durability durability) {
  return DescriptorToFile(direction, fd, outputPath, key, length, kDefaultNewFileMode, role, durability,
                          nullptr);
}

CodecResult TransformFile(Direction direction, const char* inputPath, const char* outputPath,
                          std::uint32_t key, OutputRole role, Durability durability) {
  InputFile input;
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  // A new output shows no more than its input: it gets the input's
  // permission bits, as cp gives a copy.
  return DescriptorToFile(direction, input.handle.get(), outputPath, key, input.size, input.permissions, role,
                          durability, &input.handle);
}

PendingOutput::PendingOutput() = default;
PendingOutput::PendingOutput(PendingOutput&&) noexcept = default;
PendingOutput& PendingOutput::operator=(PendingOutput&&) noexcept = default;
PendingOutput::~PendingOutput() = default;

void PendingOutput::StartFlush() {
  if (file_) file_->StartFlush();
}

CodecResult PendingOutput::FlushData() {
  if (file_ && file_->FlushData()) return {};
  return {CodecStatus::WriteFailed, file_ ? file_->error() : 0};
}

CodecResult PendingOutput::Publish() {
  if (file_ && file_->Publish()) return {};
  return {CodecStatus::WriteFailed, file_ ? file_->error() : 0};
}

std::string PendingOutput::FolderToFlush() const { return file_ ? file_->folderToFlush() : std::string(); }

CodecResult PrepareFile(Direction direction, const char* inputPath, const char* outputPath,
                        std::uint32_t key, Durability durability, PendingOutput& pending) {
  InputFile input;
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  return PrepareFile(direction, input, outputPath, key, durability, pending);
}

CodecResult PrepareFile(Direction direction, InputFile& input, const char* outputPath, std::uint32_t key,
                        Durability durability, PendingOutput& pending) {
  pending.file_ = std::make_unique<ReplacingFile>();
  pending.inputSize_ = input.size;
  const CodecResult r = WriteDescriptorToFile(direction, input.handle.get(), outputPath, key, input.size,
                                              input.permissions, OutputRole::NamedOutput, durability,
                                              *pending.file_);
  input.handle.close();  // fully read, before any commit (see Committed())
  return r;
}

CodecResult FlushFolder(const std::string& folder) {
  if (FlushFolderEntries(folder)) return {};
  return {CodecStatus::WriteFailed, LastSystemError()};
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
  if (!spool.result.ok()) {
    const CodecStatus status = spool.result.status;
    if (status == CodecStatus::OutputNotWritable || status == CodecStatus::WriteFailed)
      return {CodecStatus::SpoolFailed, spool.result.systemError};
    return spool.result;
  }
  return TransformFileToSink(direction, spool.file, key, WriteTo(output));
}

CodecResult VerifyEncodedFile(const char* path) {
  InputFile input;
  if (const CodecResult opened = OpenCodecInput(path, input); !opened.ok()) return opened;
  return VerifyEncoded(input.handle.get(), input.size);
}

CodecResult VerifyEncodedStream(Stream input) {
  return VerifyEncoded(static_cast<int>(input.native()), kReadToEnd);
}

}  // namespace cfgcodec
