// One encode of INPUT to OUTPUT with a fixed key, for tests that watch what a
// single call does to the system (its system calls, its files).
#include "codec/file/ConfigCodec.h"

using namespace cfgcodec;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  return EncodeConfigFile(argv[1], argv[2], 0x600DCAFEu) ? 0 : 1;
}
