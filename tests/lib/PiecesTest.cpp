// A payload fed in pieces gives what the whole buffer gives, however it is cut.
#include <gtest/gtest.h>

#include <cstring>

#include "LibCases.h"

using namespace lib_test;

namespace {

// Feeds `payload` to a new handle in pieces of `piece` bytes (the last maybe
// shorter); the bytes written, then the header in `header`.
Bytes FeedInPieces(int direction, const Bytes& payload, std::size_t piece, std::uint8_t header[6]) {
  cfgcodec_pieces* pieces = nullptr;
  EXPECT_EQ(cfgcodec_pieces_new(direction, kKey, 0, &pieces), CFGCODEC_OK);
  Bytes out;
  // Up to 3 bytes held back from earlier pieces can come out along with the new ones, so a piece
  // of 1 byte may write 4.
  Bytes chunk(piece + 3);
  size_t written = 0;
  // An empty payload is not fed at all, and finish alone must then give a valid header. The last
  // piece is cut to what is left: 1027 bytes in pieces of 1000 go in as 1000 and 27.
  for (std::size_t at = 0; at < payload.size(); at += piece) {
    const std::size_t size = std::min(piece, payload.size() - at);
    EXPECT_EQ(cfgcodec_pieces_feed(pieces, payload.data() + at, size, chunk.data(), chunk.size(), &written),
              CFGCODEC_OK);
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(written));
  }
  std::uint8_t tail[3];
  std::uint32_t crc = 0;
  // The header comes last because its checksum depends on the whole payload; the tail holds the
  // bytes that did not fill a group.
  EXPECT_EQ(cfgcodec_pieces_finish(pieces, tail, sizeof tail, &written, header, &crc), CFGCODEC_OK);
  out.insert(out.end(), tail, tail + written);
  // Bytes 2 to 5 of the header hold the checksum, lowest byte first: 78 56 34 12 reads as
  // 0x12345678.
  const std::uint32_t stored = std::uint32_t{header[2]} | std::uint32_t{header[3]} << 8 |
                               std::uint32_t{header[4]} << 16 | std::uint32_t{header[5]} << 24;
  EXPECT_EQ(stored, crc);
  cfgcodec_pieces_free(pieces);
  return out;
}

TEST(LibPieces, AnyCutGivesTheWholeBuffersBytes) {
  // The sizes lie around the group of 4 bytes: nothing, less than one, exactly one, and 6 and
  // 1027, which leave 2 and 3 bytes for the tail.
  for (const std::size_t size : {0u, 1u, 3u, 4u, 6u, 1027u}) {
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 9);
    const Bytes whole = EncodedByLibrary(plain);
    for (const std::size_t piece : {1u, 2u, 3u, 5u, 8u, 1000u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
      std::uint8_t header[6];
      const Bytes payload = FeedInPieces(CFGCODEC_ENCODE, plain, piece, header);
      // The encoded form begins with the header, though the handle gives it only after the
      // payload.
      Bytes encoded(header, header + 6);
      encoded.insert(encoded.end(), payload.begin(), payload.end());
      EXPECT_EQ(encoded, whole);

      std::uint8_t decodedHeader[6];
      // Only the bytes after the 6 of the header are fed. The handle is not shown the stored
      // header, so the one it returns is worked out from the data.
      const Bytes back = FeedInPieces(CFGCODEC_DECODE, Bytes(whole.begin() + 6, whole.end()), piece, decodedHeader);
      EXPECT_EQ(back, plain);
      // The header proves the decoded bytes: the same as the file's own.
      EXPECT_EQ(0, std::memcmp(decodedHeader, whole.data(), 6));
    }
  }
}

TEST(LibPieces, RefusalsLeaveTheHandleAsItWas) {
  cfgcodec_pieces* pieces = nullptr;
  EXPECT_EQ(cfgcodec_pieces_new(2, kKey, 0, &pieces), CFGCODEC_INVALID_ARGUMENT);
  EXPECT_EQ(cfgcodec_pieces_new(CFGCODEC_ENCODE, kKey, 1u, &pieces), CFGCODEC_UNKNOWN_FLAGS);
  // Both refused calls must leave the caller's pointer null, as there is no handle to free.
  EXPECT_EQ(pieces, nullptr);
  EXPECT_EQ(cfgcodec_pieces_new(CFGCODEC_ENCODE, kKey, 0, nullptr), CFGCODEC_INVALID_ARGUMENT);
  ASSERT_EQ(cfgcodec_pieces_new(CFGCODEC_ENCODE, kKey, 0, &pieces), CFGCODEC_OK);

  const Bytes plain = RandomBytes(10, 2);
  // The fill value makes a write by any of the refused calls visible in the check that follows
  // them.
  Bytes out(16, 0xAA);
  size_t written = 0;
  // Of 10 bytes, 8 make whole groups and would come out now, so room for 7 is one short; written
  // then tells the size needed.
  EXPECT_EQ(cfgcodec_pieces_feed(pieces, plain.data(), 10, out.data(), 7, &written), CFGCODEC_BUFFER_TOO_SMALL);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(cfgcodec_pieces_feed(pieces, nullptr, 10, out.data(), 16, &written), CFGCODEC_INVALID_ARGUMENT);
  // The input is bytes 0 to 7 of the buffer and the output bytes 4 to 11, so they share bytes 4 to
  // 7.
  EXPECT_EQ(cfgcodec_pieces_feed(pieces, out.data(), 8, out.data() + 4, 8, &written), CFGCODEC_BUFFERS_OVERLAP);
  EXPECT_EQ(cfgcodec_pieces_feed(pieces, plain.data(), SIZE_MAX, out.data(), 16, &written), CFGCODEC_TOO_LARGE);
  EXPECT_EQ(out, Bytes(16, 0xAA));

  // Refused pieces were not taken: the handle still gives the whole buffer's bytes.
  ASSERT_EQ(cfgcodec_pieces_feed(pieces, plain.data(), 10, out.data(), 16, &written), CFGCODEC_OK);
  // The other 2 bytes wait in the handle for finish.
  ASSERT_EQ(written, 8u);
  std::uint8_t header[6];
  std::uint8_t tail[3];
  size_t tailSize = 0;
  // Room for 1 byte is too little for the 2 held back. This refusal reports the size needed and
  // does not finish the handle, so the next call can succeed. The null checksum pointer is
  // accepted.
  EXPECT_EQ(cfgcodec_pieces_finish(pieces, tail, 1, &tailSize, header, nullptr), CFGCODEC_BUFFER_TOO_SMALL);
  EXPECT_EQ(tailSize, 2u);
  ASSERT_EQ(cfgcodec_pieces_finish(pieces, tail, 3, &tailSize, header, nullptr), CFGCODEC_OK);
  Bytes encoded(header, header + 6);
  encoded.insert(encoded.end(), out.begin(), out.begin() + 8);
  encoded.insert(encoded.end(), tail, tail + tailSize);
  EXPECT_EQ(encoded, EncodedByLibrary(plain));

  // Once finish has succeeded the handle takes no more calls but the free.
  EXPECT_EQ(cfgcodec_pieces_feed(pieces, plain.data(), 1, out.data(), 16, &written), CFGCODEC_PIECES_FINISHED);
  EXPECT_EQ(cfgcodec_pieces_finish(pieces, tail, 3, &tailSize, header, nullptr), CFGCODEC_PIECES_FINISHED);
  cfgcodec_pieces_free(pieces);
  // Freeing null is allowed, as with free().
  cfgcodec_pieces_free(nullptr);
}

}  // namespace
