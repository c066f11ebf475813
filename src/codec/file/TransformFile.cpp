// TransformFile: one operation from a file to a file, committed at once.
#include "OutputFile.h"
#include "StreamCodec.h"

namespace cfgcodec {

CodecResult TransformFile(Direction direction, const char* inputPath, const char* outputPath,
                          std::uint32_t key, OutputRole role, Durability durability) {
  InputFile input;
  if (const CodecResult r = OpenCodecInput(inputPath, input); !r.ok()) return r;
  // A new output shows no more than its input: it gets the input's
  // permission bits, as cp gives a copy.
  return DescriptorToFile(input.handle.get(),
                          {.direction = direction,
                           .outputPath = outputPath,
                           .key = key,
                           .length = input.size,
                           .newFileMode = input.permissions,
                           .role = role,
                           .durability = durability},
                          &input.handle);
}

}  // namespace cfgcodec
