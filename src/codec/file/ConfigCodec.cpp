// EncodeConfigFile and DecodeConfigFile: thin wrappers over TransformFile,
// and the scrambling key and default output names of the file layer.
#include "cfgcodec/file/ConfigCodec.h"

#include <cstdlib>
#include <string_view>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

// Supplies the key and default output names around TransformFile, and reduces its detailed result
// to a bool. Callers either pass a key or have it taken from the environment, which is read afresh
// on each such call. An unusable setting makes the call return false before TransformFile runs, so
// neither path is touched.
KeySetting ScrambleKeyFromEnvironment() {
  const char* value = std::getenv(kScrambleKeyVariable);
  if (value == nullptr) return {BuiltInScrambleKey(), {}};
  if (const auto key = ParseScrambleKey(value)) return {*key, {}};
  // The value itself stays out of the message: it may be a mistyped real key.
  return {0, std::string(kScrambleKeyVariable) + " is not a valid key: expected " + kScrambleKeySyntax};
}

bool DecodeConfigFileToPrivateCopy(const char* inputPath, const char* outputPath) {
  const KeySetting setting = ScrambleKeyFromEnvironment();
  // Differs from DecodeConfigFile only in the PrivateCopy role it passes on.
  return setting.ok() &&
         TransformFile(Direction::Decode, inputPath, outputPath, setting.key, OutputRole::PrivateCopy).ok();
}

const char* DefaultOutputName(Direction direction) {
  return direction == Direction::Encode ? kEncoderOutputName : kDecoderOutputName;
}

std::string DefaultOutputPath(const std::string& input, Direction direction) {
  const std::string_view folder = platform::FolderPart(input);
  const std::string_view name = DefaultOutputName(direction);
  std::string path;
  path.reserve(folder.size() + name.size());
  // Joined without adding a separator, so the folder part must already end in one where it is
  // needed.
  path.append(folder).append(name);
  return path;
}

}  // namespace cfgcodec

namespace {

bool WithEnvironmentKey(cfgcodec::Direction direction, const char* inputPath, const char* outputPath) {
  const cfgcodec::KeySetting setting = cfgcodec::ScrambleKeyFromEnvironment();
  // An invalid key and a failed transform both come back as false; a caller needing the reason has
  // to use TransformFile's result.
  return setting.ok() && cfgcodec::TransformFile(direction, inputPath, outputPath, setting.key).ok();
}

}  // namespace

bool EncodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(cfgcodec::Direction::Encode, inputPath, outputPath);
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(cfgcodec::Direction::Decode, inputPath, outputPath);
}

// With an explicit key the environment variable is not consulted, so an invalid value there cannot
// make this call fail.
bool EncodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return cfgcodec::TransformFile(cfgcodec::Direction::Encode, inputPath, outputPath, key).ok();
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return cfgcodec::TransformFile(cfgcodec::Direction::Decode, inputPath, outputPath, key).ok();
}
