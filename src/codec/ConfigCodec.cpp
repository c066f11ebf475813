// EncodeConfigFile and DecodeConfigFile: one status function per direction, the
// boolean forms are thin wrappers over them.
#include "ConfigCodec.h"

#include <cerrno>

#include "FileIo.h"
#include "PayloadPump.h"
#include "ReplacingFile.h"
#include "ScrambleKey.h"

namespace {

CodecResult OpenInput(const char* path, InputFile& input) {
  errno = 0;
  switch (OpenInputFile(path, input)) {
    case OpenInputResult::Ok: return {};
    case OpenInputResult::NotRegularFile: return {CodecStatus::InputNotRegular, 0};
    case OpenInputResult::Unreadable: break;
  }
  return {CodecStatus::InputUnreadable, errno};
}

CodecResult OpenOutput(const char* path, ReplacingFile& output) {
  if (output.Open(path)) return {};
  return {CodecStatus::OutputNotWritable, output.error()};
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

ChunkSink WriteTo(ReplacingFile& output) {
  return [&output](const std::uint8_t* data, std::size_t size) {
    if (output.Write(data, size)) return true;
    errno = output.error();
    return false;
  };
}

CodecResult Committed(ReplacingFile& output) {
  if (output.Commit()) return {};
  return {CodecStatus::WriteFailed, output.error()};
}

}  // namespace

const char* DescribeStatus(CodecStatus status) {
  switch (status) {
    case CodecStatus::Success: return "success";
    case CodecStatus::InputUnreadable: return "cannot read the input";
    case CodecStatus::NotEncoded: return "not an encoded configuration file";
    case CodecStatus::HeaderTruncated: return "header truncated";
    case CodecStatus::ChecksumMismatch: return "checksum mismatch";
    case CodecStatus::OutputNotWritable: return "cannot create the output";
    case CodecStatus::WriteFailed: return "writing the output failed";
    case CodecStatus::InputChanged: return "the input changed while it was read";
    case CodecStatus::InputNotRegular: return "not a regular file";
    case CodecStatus::KeyInvalid: return "CFGCODEC_KEY is not a valid key";
  }
  return "unknown failure";
}

CodecResult EncodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key) {
  InputFile input;
  if (const CodecResult r = OpenInput(inputPath, input); !r.ok()) return r;

  ReplacingFile output;
  if (const CodecResult r = OpenOutput(outputPath, output); !r.ok()) return r;

  // The checksum is known only after the payload, so the header goes out with
  // a zero checksum and is patched before the file is put in place.
  std::uint8_t header[kHeaderSize] = {kSignature0, kSignature1, 0, 0, 0, 0};
  if (!output.Write(header, sizeof header)) return {CodecStatus::WriteFailed, output.error()};

  const PumpResult pumped =
      PumpPayload(input.handle.get(), input.size, PayloadDirection::Encode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;

  StoreLe32(header + 2, pumped.crc);
  if (!output.WriteAt(header + 2, 4, 2)) return {CodecStatus::WriteFailed, output.error()};
  return Committed(output);
}

CodecResult DecodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key) {
  InputFile input;
  if (const CodecResult r = OpenInput(inputPath, input); !r.ok()) return r;

  std::uint8_t header[kHeaderSize] = {};
  const std::uint64_t headerWanted = input.size < kHeaderSize ? input.size : kHeaderSize;
  const std::int64_t got = ReadFully(input.handle.get(), header, kHeaderSize);
  if (got < 0) return {CodecStatus::InputUnreadable, errno};
  if (static_cast<std::uint64_t>(got) < headerWanted) return {CodecStatus::InputChanged, 0};

  const bool hasSignature = got >= 2 && header[0] == kSignature0 && header[1] == kSignature1;
  if (input.size < kHeaderSize)
    return {hasSignature ? CodecStatus::HeaderTruncated : CodecStatus::NotEncoded, 0};
  if (!hasSignature) return {CodecStatus::NotEncoded, 0};

  ReplacingFile output;
  if (const CodecResult r = OpenOutput(outputPath, output); !r.ok()) return r;

  const PumpResult pumped = PumpPayload(input.handle.get(), input.size - kHeaderSize,
                                        PayloadDirection::Decode, key, WriteTo(output));
  if (!pumped.result.ok()) return pumped.result;
  if (pumped.crc != LoadLe32(header + 2)) return {CodecStatus::ChecksumMismatch, 0};
  return Committed(output);
}

namespace {

CodecResult WithEnvironmentKey(CodecResult (*operation)(const char*, const char*, std::uint32_t),
                               const char* inputPath, const char* outputPath) {
  const KeySetting setting = ScrambleKeyFromEnvironment();
  if (!setting.ok()) return {CodecStatus::KeyInvalid, 0};
  return operation(inputPath, outputPath, setting.key);
}

}  // namespace

bool EncodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(&EncodeConfigFileStatus, inputPath, outputPath).ok();
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(&DecodeConfigFileStatus, inputPath, outputPath).ok();
}

bool EncodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return EncodeConfigFileStatus(inputPath, outputPath, key).ok();
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return DecodeConfigFileStatus(inputPath, outputPath, key).ok();
}
