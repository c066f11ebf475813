// Decoding arbitrary bytes. A success only for a sound file, and then the
// output encodes back to the input byte for byte; every failure gives the
// reason the format calls for and leaves no output or temporary file behind.
#include <filesystem>

#include "FuzzCheck.h"
#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

namespace {


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir dir;
  const std::string input = dir.file("input");
  const std::string output = dir.file("output");
  const std::string again = dir.file("again");
  const std::span<const std::uint8_t> file(data, size);
  WriteBytes(input, Bytes(file.begin(), file.end()));
  std::filesystem::remove(output);
  std::filesystem::remove(again);

  const std::uint32_t key = BuiltInScrambleKey();
  const CodecResult result = TransformFile(Direction::Decode, input.c_str(), output.c_str(), key);
  FUZZ_CHECK(result.status == ReferenceStatus(file));
  if (!result.ok()) {
    FUZZ_CHECK(FolderEntries(dir.path()) == std::vector<std::string>{"input"});
    return 0;
  }
  FUZZ_CHECK(ReadBytes(output) == ReferenceScramble(file.subspan(6), key));
  FUZZ_CHECK(TransformFile(Direction::Encode, output.c_str(), again.c_str(), key).ok());
  FUZZ_CHECK(ReadBytes(again) == Bytes(file.begin(), file.end()));
  return 0;
}
