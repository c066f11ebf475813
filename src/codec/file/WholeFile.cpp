// Whole files in memory: read a small file completely, or replace a file with
// bytes held in memory through the same safe replacement as every other
// output.
#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "OutputFile.h"
#include "ReplacingFile.h"
#include "StreamCodec.h"

namespace cfgcodec {

CodecResult ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes, TargetExpectation* seen) {
  bytes.clear();
  InputFile input;
  // A file read to be written back is read as one whole version.
  const CodecResult opened =
      seen != nullptr ? OpenCodecInputToRewrite(path, input, seen->identity) : OpenCodecInput(path, input);
  if (!opened.ok()) return opened;
  if (seen != nullptr) seen->present = true;
  bytes.resize(static_cast<std::size_t>(input.size));
  const std::int64_t got = ReadFully(input.handle.get(), bytes.data(), bytes.size());
  if (got < 0) {
    const int error = LastSystemError();
    bytes.clear();
    return {CodecStatus::InputUnreadable, error};
  }
  // One byte more tells a file that grew from one that ended where measured.
  std::uint8_t extra = 0;
  const std::int64_t more = ReadFully(input.handle.get(), &extra, 1);
  if (static_cast<std::uint64_t>(got) != input.size || more != 0) {
    bytes.clear();
    return {more < 0 ? CodecStatus::InputUnreadable : CodecStatus::InputChanged,
            more < 0 ? LastSystemError() : 0};
  }
  return {};
}

CodecResult WriteWholeFile(const char* path, std::span<const std::uint8_t> bytes, Durability durability,
                           const TargetExpectation* seen) {
  ReplacingFile output;
  if (const CodecResult r = OpenOutput(path, OutputRole::NamedOutput, durability, output); !r.ok()) return r;
  if (seen != nullptr) output.Expect(*seen);
  if (!output.Write(bytes.data(), bytes.size())) return {CodecStatus::WriteFailed, output.error()};
  if (!output.Commit()) return CommitFailure(output);
  return {};
}

}  // namespace cfgcodec
