// Writing an operation's result into a safely replaced file: the output
// opened (with the reason it cannot be), one pass from a descriptor into its
// temporary file, and the commit that puts it in place.
#include "cfgcodec/file/OutputFile.h"

#include "cfgcodec/file/EncodedHeader.h"

namespace cfgcodec {

namespace {

ChunkSink WriteTo(ReplacingFile& output) {
  return [&output](const std::uint8_t* data, std::size_t size) {
    return output.Write(data, size) ? 0 : output.error();
  };
}

// Writes the whole output to `output`'s temporary file, not yet committed.
CodecResult EncodeDescriptorToFile(int fd, const char* outputPath, std::uint32_t key,
                                   std::uint64_t length, unsigned newFileMode, OutputRole role,
                                   Durability durability, ReplacingFile& output) {
  if (const CodecResult r = OpenOutput(outputPath, role, durability, output, newFileMode); !r.ok())
    return r;
  if (!output.ExpectIfInput(fd)) return {CodecStatus::OutputNotWritable, output.error()};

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
  if (!output.ExpectIfInput(fd)) return {CodecStatus::OutputNotWritable, output.error()};
  const std::uint64_t payload = length == kReadToEnd ? kReadToEnd : length - kHeaderSize;
  const PumpResult pumped = PumpPayload(fd, payload, Direction::Decode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;
  // An unsound stream is known only at its end; the unfinished temporary file
  // is discarded with `output`.
  if (pumped.crc != header.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return {};
}

}  // namespace

CodecResult OpenOutput(const char* path, OutputRole role, Durability durability, ReplacingFile& output,
                       unsigned newFileMode) {
  if (output.Open(path, role, durability, newFileMode)) return {};
  if (output.targetIsDevice()) return {CodecStatus::OutputDeviceName, 0};
  if (output.targetNotRegular()) return {CodecStatus::OutputNotRegular, 0};
  switch (output.linkRefusal()) {
    case ReplacingFile::LinkRefusal::None: break;
    case ReplacingFile::LinkRefusal::Dangling: return {CodecStatus::OutputLinkDangling, 0};
    case ReplacingFile::LinkRefusal::Foreign: return {CodecStatus::OutputLinkForeign, 0};
    case ReplacingFile::LinkRefusal::Magic: return {CodecStatus::OutputLinkMagic, 0};
  }
  return {CodecStatus::OutputNotWritable, output.error()};
}

CodecResult CommitFailure(const ReplacingFile& output) {
  if (output.targetChanged()) return {CodecStatus::OutputChanged, 0};
  return {CodecStatus::WriteFailed, output.error()};
}

CodecResult CommitOutput(ReplacingFile& output, FileHandle* input) {
  if (input != nullptr) input->close();  // fully read; a read handle's close loses nothing
  if (output.Commit()) return {};
  return CommitFailure(output);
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
  return CommitOutput(output, input);
}

CodecResult TransformDescriptorToFile(Direction direction, int fd, const char* outputPath,
                                      std::uint32_t key, std::uint64_t length, OutputRole role,
                                      Durability durability) {
  return DescriptorToFile(direction, fd, outputPath, key, length, kDefaultNewFileMode, role, durability,
                          nullptr);
}

}  // namespace cfgcodec
