// A payload fed in pieces of any size. The transform counts its words from
// the payload's start and leaves a 1 to 3 byte tail as it is, which only the
// end shows: whole words go out as they come, up to three bytes wait.
#include <array>
#include <cstring>
#include <memory>

#include "Boundary.h"
#include "cfgcodec.h"
#include "cfgcodec/format/Format.h"

struct cfgcodec_pieces {
  cfgcodec_pieces(cfgcodec::Direction direction, std::uint32_t key) : transform(direction, key) {}

  cfgcodec::PayloadTransform transform;
  std::array<std::uint8_t, 3> waiting{};
  std::size_t waitingSize = 0;
  bool finished = false;
};

using namespace cfgcodec::lib;

extern "C" {

cfgcodec_status cfgcodec_pieces_new(int direction, uint32_t key, unsigned flags, cfgcodec_pieces** pieces) {
  if (pieces == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (direction != CFGCODEC_ENCODE && direction != CFGCODEC_DECODE) return CFGCODEC_INVALID_ARGUMENT;
  if (UnknownFlags(flags, 0)) return CFGCODEC_UNKNOWN_FLAGS;
  const auto made = direction == CFGCODEC_ENCODE ? cfgcodec::Direction::Encode : cfgcodec::Direction::Decode;
  return Guarded([&] {
    // The caller holds the handle from here until cfgcodec_pieces_free.
    *pieces = std::make_unique<cfgcodec_pieces>(made, key).release();
    return CFGCODEC_OK;
  });
}

cfgcodec_status cfgcodec_pieces_feed(cfgcodec_pieces* pieces, const void* in, size_t size, void* out,
                                     size_t capacity, size_t* out_size) {
  if (pieces == nullptr || out_size == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status bytes = CheckBytes(in, size); bytes != CFGCODEC_OK) return bytes;
  if (const cfgcodec_status bytes = CheckBytes(out, capacity); bytes != CFGCODEC_OK) return bytes;
  if (pieces->finished) return CFGCODEC_PIECES_FINISHED;
  if (Overlap(in, size, out, capacity)) return CFGCODEC_BUFFERS_OVERLAP;
  const std::size_t total = pieces->waitingSize + size;  // no overflow: size <= PTRDIFF_MAX
  const std::size_t words = total - total % 4;
  if (capacity < words) {
    *out_size = words;
    return CFGCODEC_BUFFER_TOO_SMALL;
  }
  const auto* from = static_cast<const std::uint8_t*>(in);
  auto* to = static_cast<std::uint8_t*>(out);
  if (words == 0) {
    if (size != 0) std::memcpy(pieces->waiting.data() + pieces->waitingSize, from, size);
    pieces->waitingSize = total;
    *out_size = 0;
    return CFGCODEC_OK;
  }
  std::memcpy(to, pieces->waiting.data(), pieces->waitingSize);
  const std::size_t taken = words - pieces->waitingSize;
  std::memcpy(to + pieces->waitingSize, from, taken);
  pieces->waitingSize = size - taken;
  if (pieces->waitingSize != 0) std::memcpy(pieces->waiting.data(), from + taken, pieces->waitingSize);
  pieces->transform.Process(to, words);
  *out_size = words;
  return CFGCODEC_OK;
}

cfgcodec_status cfgcodec_pieces_finish(cfgcodec_pieces* pieces, void* out, size_t capacity, size_t* out_size,
                                       uint8_t header[6], uint32_t* crc) {
  if (pieces == nullptr || out_size == nullptr || header == nullptr) return CFGCODEC_INVALID_ARGUMENT;
  if (const cfgcodec_status bytes = CheckBytes(out, capacity); bytes != CFGCODEC_OK) return bytes;
  if (pieces->finished) return CFGCODEC_PIECES_FINISHED;
  if (capacity < pieces->waitingSize) {
    *out_size = pieces->waitingSize;
    return CFGCODEC_BUFFER_TOO_SMALL;
  }
  auto* to = static_cast<std::uint8_t*>(out);
  if (pieces->waitingSize != 0) {
    std::memcpy(to, pieces->waiting.data(), pieces->waitingSize);
    pieces->transform.Process(to, pieces->waitingSize);
  }
  const cfgcodec::EncodedHeader built = cfgcodec::BuildHeader(pieces->transform.crc());
  std::memcpy(header, built.data(), built.size());
  if (crc != nullptr) *crc = pieces->transform.crc();
  *out_size = pieces->waitingSize;
  pieces->waitingSize = 0;
  pieces->finished = true;
  return CFGCODEC_OK;
}

void cfgcodec_pieces_free(cfgcodec_pieces* pieces) { const std::unique_ptr<cfgcodec_pieces> owned(pieces); }

}  // extern "C"
