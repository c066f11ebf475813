// Test tool: decodes an encoded configuration file with the codec library, so
// the end-to-end test can check the window's output without the window.
// Usage: decode_file <encoded input> <plain output>; exit 0 on success.
#include <cstdio>

#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: decode_file <encoded input> <plain output>\n", stderr);
    return 2;
  }
  return DecodeConfigFile(argv[1], argv[2]) ? 0 : 1;
}
