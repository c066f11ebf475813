// Writing an operation's result into a safely replaced file: the output
// opened (with the reason it cannot be), one pass from a descriptor into its
// temporary file, and the commit that puts it in place.
#include "OutputFile.h"

#include <cstring>
#include <memory>

#include "EncodedHeader.h"
#include "WorkBuffers.h"

namespace cfgcodec {

namespace {

ChunkSink WriteTo(ReplacingFile& output) {
  return [&output](const std::uint8_t* data, std::size_t size) {
    return output.Write(data, size) ? 0 : output.error();
  };
}

// The largest last chunk copied behind its header to go out in one write:
// beyond it the copy would cost more than the write it saves.
constexpr std::size_t kJoinedWriteLimit = 64 * 1024;

// Writes an encoded file's header and payload chunks to `output`, the header
// as late as its checksum allows. Each call returns 0 or the system's error.
class HeaderedWriter {
 public:
  explicit HeaderedWriter(ReplacingFile& output) : output_(output) {}

  int Chunk(const std::uint8_t* data, std::size_t size) {
    if (!headerOut_) {
      // Not the last chunk: the checksum comes at the end.
      if (const int error = WriteHeader(0); error != 0) return error;
      patch_ = true;
    }
    return Write(data, size);
  }

  int LastChunk(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    if (headerOut_) return Write(data, size);
    const EncodedHeader header = BuildHeader(crc);
    headerOut_ = true;
    if (size > kJoinedWriteLimit) {
      if (const int error = Write(header.data(), header.size()); error != 0) return error;
      return Write(data, size);
    }
    // Kept by a batch's worker, like the pump's chunks: a batch pays for it
    // once per worker.
    const WorkBuffer joined(ThreadWorkBuffers::kJoinedWrite, kHeaderSize + kJoinedWriteLimit);
    std::memcpy(joined.data(), header.data(), header.size());
    std::memcpy(joined.data() + header.size(), data, size);
    return Write(joined.data(), header.size() + size);
  }

  // After the payload: the header of an empty payload, or the checksum of a
  // header written before it was known.
  int Finish(std::uint32_t crc) {
    if (!headerOut_) return WriteHeader(crc);
    if (!patch_) return 0;
    const EncodedHeader header = BuildHeader(crc);
    return output_.WriteAt(header.data() + 2, 4, 2) ? 0 : output_.error();
  }

 private:
  int WriteHeader(std::uint32_t crc) {
    const EncodedHeader header = BuildHeader(crc);
    headerOut_ = true;
    return Write(header.data(), header.size());
  }

  int Write(const std::uint8_t* data, std::size_t size) { return output_.Write(data, size) ? 0 : output_.error(); }

  ReplacingFile& output_;
  bool headerOut_ = false;
  bool patch_ = false;  // written with a zero checksum
};

// Writes the whole output to `output`'s temporary file, not yet committed.
CodecResult EncodeDescriptorToFile(int fd, const DescriptorOutput& to, ReplacingFile& output) {
  if (const CodecResult r = OpenOutput(to.outputPath, to.role, to.durability, output, to.newFileMode); !r.ok())
    return r;
  if (!output.ExpectIfInput(fd)) return {CodecStatus::OutputNotWritable, output.error()};

  // The checksum is known only at the end of the payload. A payload whose
  // first chunk is also its last (a small file) goes out with its finished
  // header in one write; otherwise the header goes first with a zero
  // checksum and is patched before the file is put in place.
  HeaderedWriter writer(output);
  const PumpResult pumped = PumpPayload(
      fd, to.length, Direction::Encode, to.key,
      [&writer](const std::uint8_t* data, std::size_t size) { return writer.Chunk(data, size); },
      [&writer](const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
        return writer.LastChunk(data, size, crc);
      });
  if (!pumped.result.ok()) return pumped.result;
  if (const int error = writer.Finish(pumped.crc); error != 0) return {CodecStatus::WriteFailed, error};
  return {};
}

CodecResult DecodeDescriptorToFile(int fd, const DescriptorOutput& to, ReplacingFile& output) {
  // The header is judged before the output is touched.
  const HeaderRead header = ReadEncodedHeader(fd, to.length);
  if (!header.result.ok()) return header.result;

  if (const CodecResult r = OpenOutput(to.outputPath, to.role, to.durability, output, to.newFileMode); !r.ok())
    return r;
  if (!output.ExpectIfInput(fd)) return {CodecStatus::OutputNotWritable, output.error()};
  const std::uint64_t payload = to.length == kReadToEnd ? kReadToEnd : to.length - kHeaderSize;
  const PumpResult pumped = PumpPayload(fd, payload, Direction::Decode, to.key, WriteTo(output));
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

CodecResult WriteDescriptorToFile(int fd, const DescriptorOutput& to, ReplacingFile& output) {
  return to.direction == Direction::Encode ? EncodeDescriptorToFile(fd, to, output)
                                           : DecodeDescriptorToFile(fd, to, output);
}

CodecResult DescriptorToFile(int fd, const DescriptorOutput& to, FileHandle* input) {
  ReplacingFile output;
  if (const CodecResult r = WriteDescriptorToFile(fd, to, output); !r.ok()) return r;
  return CommitOutput(output, input);
}

CodecResult TransformDescriptorToFile(Direction direction, int fd, const char* outputPath,
                                      std::uint32_t key, std::uint64_t length, OutputRole role,
                                      Durability durability) {
  return DescriptorToFile(fd,
                          {.direction = direction,
                           .outputPath = outputPath,
                           .key = key,
                           .length = length,
                           .role = role,
                           .durability = durability},
                          nullptr);
}

}  // namespace cfgcodec
