// Runs one whole-file operation through the codec library, so bench/files.sh
// can time it against dd and cp and measure its peak memory:
//   cfgcodec_file_bench encode IN OUT
//   cfgcodec_file_bench decode IN OUT
// The key is the one every program uses: CFGCODEC_KEY, else the built-in key.
#include <cstdio>
#include <cstring>

#include "codec/file/ConfigCodec.h"
#include "codec/file/FileIo.h"

using namespace cfgcodec;

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
    std::fprintf(stderr, "usage: %s encode|decode INPUT OUTPUT\n", argc > 0 ? argv[0] : "cfgcodec_file_bench");
    return 2;
  }
  const KeySetting key = ScrambleKeyFromEnvironment();
  if (!key.ok()) {
    std::fprintf(stderr, "%s\n", key.error.c_str());
    return 2;
  }
  const bool encode = std::strcmp(argv[1], "encode") == 0;
  const CodecResult result = encode ? TransformFile(Direction::Encode, argv[2], argv[3], key.key)
                                    : TransformFile(Direction::Decode, argv[2], argv[3], key.key);
  if (!result.ok()) {
    std::fprintf(stderr, "%s %s: %s%s%s\n", argv[1], argv[2], DescribeStatus(result.status),
                 result.systemError != 0 ? ": " : "",
                 result.systemError != 0 ? SystemErrorText(result.systemError).c_str() : "");
    return 1;
  }
  return 0;
}
