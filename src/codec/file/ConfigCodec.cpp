// EncodeConfigFile and DecodeConfigFile with a key given, and the default
// output names of the file layer. What reads the process's environment is in
// ProgramEnvironment.cpp, for the programs alone.
#include "cfgcodec/file/ConfigCodec.h"

#include <string_view>

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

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

// With an explicit key the environment variable is not consulted, so an invalid value there cannot
// make this call fail.
bool EncodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return cfgcodec::TransformFile(cfgcodec::Direction::Encode, inputPath, outputPath, key).ok();
}

bool DecodeConfigFile(const char* inputPath, const char* outputPath, std::uint32_t key) {
  return cfgcodec::TransformFile(cfgcodec::Direction::Decode, inputPath, outputPath, key).ok();
}
