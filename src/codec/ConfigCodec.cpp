// EncodeConfigFile and DecodeConfigFile: one status function per direction, the
// boolean forms are thin wrappers over them. The work itself is the stream
// codec's, fed with the input's measured length.
#include "ConfigCodec.h"

#include "ScrambleKey.h"
#include "StreamCodec.h"

// Opens and measures an input file, then hands its handle and size to the stream codec, which
// produces the output. The status functions carry the reason for a failure, while the bool forms
// keep only ok(), so a caller that must explain a failure needs the former. Forms without a key
// argument read it from the environment first and give up before opening the input when it is
// invalid.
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
    case CodecStatus::OutputNotRegular: return "the output exists and is not a regular file";
    case CodecStatus::InputSizeUnknown:
      return "a kernel file whose size is known only once it is read; pipe it in instead";
  }
  // Reached only by a value that is no enumerator, such as 12 cast to CodecStatus. As the switch
  // has no default label, compilers that check enum switches can point out a status added without
  // a text.
  return "unknown failure";
}

CodecResult EncodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key) {
  InputFile input;
  // A failed open returns here, before the codec is given the output path, so the output is not
  // touched.
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  return EncodeStreamToFile(input.handle.get(), outputPath, key, input.size);
}

CodecResult DecodeConfigFileStatus(const char* inputPath, const char* outputPath,
                                   std::uint32_t key) {
  InputFile input;
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  return DecodeStreamToFile(input.handle.get(), outputPath, key, input.size);
}

namespace {

// Takes the operation as a pointer so that both directions share one key check; it must have the
// status functions' three-parameter signature.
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
  // The key is used as given: CFGCODEC_KEY is not consulted here, so an invalid setting cannot
  // fail this form.
  return EncodeConfigFileStatus(inputPath, outputPath, key).ok();
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return DecodeConfigFileStatus(inputPath, outputPath, key).ok();
}

// Repeats the key check and the open instead of using WithEnvironmentKey, whose operation
// signature has no place for the OutputRole passed at the end.
bool DecodeConfigFileToPrivateCopy(const char* inputPath, const char* outputPath) {
  const KeySetting setting = ScrambleKeyFromEnvironment();
  if (!setting.ok()) return false;
  InputFile input;
  if (!OpenCodecInput(inputPath, input).ok()) return false;
  return DecodeStreamToFile(input.handle.get(), outputPath, setting.key, input.size,
                            OutputRole::PrivateCopy)
      .ok();
}
