// One encode of INPUT to OUTPUT with a fixed key, for tests that watch what a
// single call does to the system (its system calls, its files). A third
// argument asks for an output that is not flushed: --no-sync, or
// --private-copy for the owner-only copy the accessor makes.
#include <string>

#include "cfgcodec/file/ConfigCodec.h"

using namespace cfgcodec;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const std::string option = argc == 4 ? argv[3] : "";
  if (!option.empty() && option != "--no-sync" && option != "--private-copy") return 2;
  const Durability durability = option == "--no-sync" ? Durability::Unflushed : Durability::Durable;
  const OutputRole role = option == "--private-copy" ? OutputRole::PrivateCopy : OutputRole::NamedOutput;
  return TransformFile(Direction::Encode, argv[1], argv[2], 0x600DCAFEu, role, durability).ok() ? 0 : 1;
}
