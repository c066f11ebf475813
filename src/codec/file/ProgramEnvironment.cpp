// What a program takes from its environment and hands down to the file
// layer: the key in CFGCODEC_KEY, the temporary folder in $TMPDIR, and the
// removal of temporary files when a signal ends it. A library built over the
// file layer links none of this; its host's environment and signals stay its
// host's.
#include <cstdlib>
#include <string>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Files.h"
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec {

KeySetting ScrambleKeyFromEnvironment() {
  const char* value = std::getenv(kScrambleKeyVariable);
  if (value == nullptr) return {BuiltInScrambleKey(), {}};
  if (const auto key = ParseScrambleKey(value)) return {*key, {}};
  // The value itself stays out of the message: it may be a mistyped real key.
  return {0, std::string(kScrambleKeyVariable) + " is not a valid key: expected " + kScrambleKeySyntax};
}

void TakeProgramEnvironment() {
  const char* variable = platform::TemporaryFolderVariable();
  const char* folder = variable != nullptr ? std::getenv(variable) : nullptr;
  platform::UseTemporaryFolder(folder != nullptr ? folder : "");
  platform::CleanUpTemporaryFilesOnSignals();
}

bool DecodeConfigFileToPrivateCopy(const char* inputPath, const char* outputPath) {
  const KeySetting setting = ScrambleKeyFromEnvironment();
  return setting.ok() &&
         TransformFile(Direction::Decode, inputPath, outputPath, setting.key, OutputRole::PrivateCopy).ok();
}

}  // namespace cfgcodec

namespace {

bool WithEnvironmentKey(cfgcodec::Direction direction, const char* inputPath, const char* outputPath) {
  const cfgcodec::KeySetting setting = cfgcodec::ScrambleKeyFromEnvironment();
  return setting.ok() && cfgcodec::TransformFile(direction, inputPath, outputPath, setting.key).ok();
}

}  // namespace

bool EncodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(cfgcodec::Direction::Encode, inputPath, outputPath);
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath) {
  return WithEnvironmentKey(cfgcodec::Direction::Decode, inputPath, outputPath);
}
