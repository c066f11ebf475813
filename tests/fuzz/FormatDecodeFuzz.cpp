// Any bytes through the in-memory decoder, whole and piece by piece: the
// verdict is the reference model's, a success re-encodes to exactly the input,
// and an unsound file yields nothing. No files: this target runs at the speed
// of the core itself.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "cfgcodec/format/Format.h"

using namespace cfgcodec;

namespace {

// The payload decoded in pieces of whole words whose sizes come from the
// input itself, as a stream decoder would see them.
std::vector<std::uint8_t> DecodeInPieces(std::span<const std::uint8_t> payload, std::uint32_t key,
                                         std::uint32_t& crc) {
  std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  PayloadTransform transform(Direction::Decode, key);
  std::size_t at = 0;
  std::size_t step = 4;
  while (at < bytes.size()) {
    const std::size_t piece = std::min(bytes.size() - at, step);
    transform.Process(bytes.data() + at, piece);
    at += piece;
    step = 4 * (1 + bytes[at - 1] % 7);  // the next piece's size, from the bytes
  }
  crc = transform.crc();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t key = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                            static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  const std::span<const std::uint8_t> file(data + 4, size - 4);

  std::vector<std::uint8_t> plain;
  const CodecResult result = DecodeBytes(file, key, plain);
  FUZZ_CHECK(result.status == ReferenceStatus(file));
  FUZZ_CHECK(result.systemError == 0);
  if (!result.ok()) {
    FUZZ_CHECK(plain.empty());
    return 0;
  }
  FUZZ_CHECK(plain.size() == file.size() - kHeaderSize);
  FUZZ_CHECK(EncodeBytes(plain, key) == std::vector<std::uint8_t>(file.begin(), file.end()));

  std::uint32_t crc = 0;
  FUZZ_CHECK(DecodeInPieces(file.subspan(kHeaderSize), key, crc) == plain);
  FUZZ_CHECK(crc == CheckHeader(file.first(kHeaderSize)).storedCrc);
  return 0;
}
