// Runs one whole-file operation through the codec library, so bench/files.sh
// can time it against dd and cp and measure its peak memory:
//   cfgcodec_file_bench encode IN OUT [--no-sync]
//   cfgcodec_file_bench decode IN OUT [--no-sync]
// The key is the one every program uses: CFGCODEC_KEY, else the built-in key.
// The output is flushed to the disk as by default everywhere, or not with
// --no-sync.
#include <cstdio>
#include <cstring>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"

using namespace cfgcodec;

int main(int argc, char** argv) {
  const bool noSync = argc == 5 && std::strcmp(argv[4], "--no-sync") == 0;
  if ((argc != 4 && !noSync) || (std::strcmp(argv[1], "encode") != 0 && std::strcmp(argv[1], "decode") != 0)) {
    std::fprintf(stderr, "usage: %s encode|decode INPUT OUTPUT [--no-sync]\n",
                 argc > 0 ? argv[0] : "cfgcodec_file_bench");
    return 2;
  }
  const KeySetting key = ScrambleKeyFromEnvironment();
  if (!key.ok()) {
    std::fprintf(stderr, "%s\n", key.error.c_str());
    return 2;
  }
  const bool encode = std::strcmp(argv[1], "encode") == 0;
  const Durability durability = noSync ? Durability::Unflushed : Durability::Durable;
  const CodecResult result = TransformFile(encode ? Direction::Encode : Direction::Decode, argv[2], argv[3], key.key,
                                           OutputRole::NamedOutput, durability);
  if (!result.ok()) {
    std::fprintf(stderr, "%s %s: %s%s%s\n", argv[1], argv[2], DescribeStatus(result.status),
                 result.systemError != 0 ? ": " : "",
                 result.systemError != 0 ? SystemErrorText(result.systemError).c_str() : "");
    return 1;
  }
  return 0;
}
