// Whole buffers through the C API: the same bytes as the codec's C++ path,
// the size queries, and every bad input refused with nothing written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "LibCases.h"
#include "cfgcodec/format/Format.h"

using namespace lib_test;

namespace {

// Sizes around the word boundaries and past a chunk.
const std::size_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 4096, 4099, 65536 + 3};

TEST(LibBuffers, EncodeGivesTheCodecsBytesAndDecodesBack) {
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    // The seed follows from the size, so every run gets the same bytes and a failure can be
    // repeated.
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 1);
    const Bytes expected = cfgcodec::EncodeBytes(plain, kKey);
    ASSERT_EQ(cfgcodec_encoded_size(size), expected.size());

    Bytes into(expected.size());
    size_t written = 0;
    // The output has exactly the encoded size, which must be enough. At size 0 plain.data() may be
    // null, and null with a size of zero has to be accepted, unlike null with a size.
    ASSERT_EQ(cfgcodec_encode(plain.data(), size, kKey, 0, into.data(), into.size(), &written), CFGCODEC_OK);
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(into, expected);
    EXPECT_EQ(EncodedByLibrary(plain), expected);
    EXPECT_EQ(cfgcodec_check(into.data(), into.size(), 0), CFGCODEC_OK);

    // One byte more than needed: `written` must then be the payload's size and not the capacity,
    // and the buffer is not empty even at size 0.
    Bytes back(size + 1, 0xEE);
    ASSERT_EQ(cfgcodec_decode(into.data(), into.size(), kKey, 0, back.data(), back.size(), &written), CFGCODEC_OK);
    EXPECT_EQ(written, size);
    back.resize(written);
    EXPECT_EQ(back, plain);

    void* allocated = nullptr;
    ASSERT_EQ(cfgcodec_decode_alloc(into.data(), into.size(), kKey, 0, &allocated, &written), CFGCODEC_OK);
    // This holds at size 0 too, where a plain malloc(0) would be free to return null.
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(allocated), static_cast<std::uint8_t*>(allocated) + written), plain);
    // The caller owns the buffer and returns it through the library's own function, so that it is
    // released by the side that allocated it.
    cfgcodec_free(allocated);
  }
}

TEST(LibBuffers, TooSmallGivesTheSizeNeededAndWritesNothing) {
  const Bytes plain = RandomBytes(10, 3);
  // Ten plain bytes and a header of 6 make 16, so 15 is one too few. The fill of 0xAA shows
  // whether part of the output was written before the refusal.
  Bytes out(15, 0xAA);
  size_t needed = 0;
  EXPECT_EQ(cfgcodec_encode(plain.data(), plain.size(), kKey, 0, out.data(), out.size(), &needed),
            CFGCODEC_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 16u);
  EXPECT_EQ(out, Bytes(15, 0xAA));
  // No buffer at all asks for the size.
  EXPECT_EQ(cfgcodec_encode(plain.data(), plain.size(), kKey, 0, nullptr, 0, &needed), CFGCODEC_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 16u);

  const Bytes encoded = EncodedByLibrary(plain);
  // Again one byte short, this time of the 10 plain bytes.
  Bytes back(9, 0xAA);
  EXPECT_EQ(cfgcodec_decode(encoded.data(), encoded.size(), kKey, 0, back.data(), back.size(), &needed),
            CFGCODEC_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(back, Bytes(9, 0xAA));
}

// An unsound buffer yields no plain byte, whichever way it is unsound.
TEST(LibBuffers, UnsoundEncodedBuffersYieldNothing) {
  const Bytes sound = EncodedByLibrary(RandomBytes(40, 4));
  Bytes flipped = sound;
  // The header takes the first 6 bytes, so byte 20 lies in the payload. The header stays intact
  // and only the checksum can show the change.
  flipped[20] ^= 0x01;
  Bytes badSignature = sound;
  badSignature[0] = 0x00;
  // The input cut to 4 bytes still begins with the signature and is reported as a short header; an
  // empty one has no signature and is simply not encoded. Check, decode and decode_alloc must all
  // give the same status.
  struct Case {
    const char* name;
    Bytes encoded;
    cfgcodec_status status;
  } const cases[] = {
      {"payload bit flipped", flipped, CFGCODEC_CHECKSUM_MISMATCH},
      {"no signature", badSignature, CFGCODEC_NOT_ENCODED},
      {"header cut short", Bytes(sound.begin(), sound.begin() + 4), CFGCODEC_HEADER_TRUNCATED},
      {"empty", Bytes{}, CFGCODEC_NOT_ENCODED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cfgcodec_check(c.encoded.data(), c.encoded.size(), 0), c.status);
    // Larger than the 40 plain bytes, so a refusal cannot come from a lack of room.
    Bytes out(64, 0xAA);
    size_t size = 12345;
    EXPECT_EQ(cfgcodec_decode(c.encoded.data(), c.encoded.size(), kKey, 0, out.data(), out.size(), &size), c.status);
    EXPECT_EQ(out, Bytes(64, 0xAA));
    void* allocated = nullptr;
    EXPECT_EQ(cfgcodec_decode_alloc(c.encoded.data(), c.encoded.size(), kKey, 0, &allocated, &size), c.status);
    // The pointer stays null after a failure, so there is nothing for the caller to free.
    EXPECT_EQ(allocated, nullptr);
  }
}

// Each bad argument: its status, and the output as it was.
TEST(LibBuffers, BadArgumentsAreRefusedWithNothingWritten) {
  Bytes buffer = EncodedByLibrary(RandomBytes(64, 5));
  // The encoded data takes 70 bytes. The rest gives the overlapping outputs room: the furthest one
  // starts at 10 with a capacity of 100 and ends at 110, still inside the buffer.
  buffer.resize(200, 0x55);
  const Bytes before = buffer;
  std::uint8_t* const data = buffer.data();
  void* allocated = nullptr;
  const std::uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint8_t out[80];
  std::memset(out, 0xAA, sizeof out);
  // One variable serves all the calls. A size set by any of them would show at the end, since
  // encoding 8 bytes, for example, would give 14.
  size_t size = 7;
  // The calls run in order while the array is being filled, before the loop compares anything.
  // They share their buffers, so the checks after the loop cover all of them together and do not
  // say which call wrote something.
  struct Case {
    const char* name;
    cfgcodec_status got;
    cfgcodec_status expected;
  } const cases[] = {
      {"encode NULL with a size", cfgcodec_encode(nullptr, 4, kKey, 0, out, sizeof out, &size),
       CFGCODEC_INVALID_ARGUMENT},
      {"encode output NULL with a capacity", cfgcodec_encode(plain, 8, kKey, 0, nullptr, 80, &size),
       CFGCODEC_INVALID_ARGUMENT},
      {"encode without a size out-parameter", cfgcodec_encode(plain, 8, kKey, 0, out, sizeof out, nullptr),
       CFGCODEC_INVALID_ARGUMENT},
      {"encode unknown flags", cfgcodec_encode(plain, 8, kKey, 0x80u, out, sizeof out, &size),
       CFGCODEC_UNKNOWN_FLAGS},
      {"encode a size near SIZE_MAX", cfgcodec_encode(plain, SIZE_MAX - 2, kKey, 0, out, sizeof out, &size),
       CFGCODEC_TOO_LARGE},
      {"encode onto its own input", cfgcodec_encode(data, 64, kKey, 0, data + 10, 100, &size),
       CFGCODEC_BUFFERS_OVERLAP},
      {"decode onto its own input", cfgcodec_decode(data, 70, kKey, 0, data + 6, 100, &size),
       CFGCODEC_BUFFERS_OVERLAP},
      {"decode into the start of its input", cfgcodec_decode(data, 70, kKey, 0, data, 70, &size),
       CFGCODEC_BUFFERS_OVERLAP},
      {"decode a size near SIZE_MAX", cfgcodec_decode(data, SIZE_MAX, kKey, 0, out, sizeof out, &size),
       CFGCODEC_TOO_LARGE},
      {"decode NULL with a size", cfgcodec_decode(nullptr, 70, kKey, 0, out, sizeof out, &size),
       CFGCODEC_INVALID_ARGUMENT},
      {"decode unknown flags", cfgcodec_decode(data, 70, kKey, 1u, out, sizeof out, &size),
       CFGCODEC_UNKNOWN_FLAGS},
      {"encode_alloc without out", cfgcodec_encode_alloc(plain, 8, kKey, 0, nullptr, &size),
       CFGCODEC_INVALID_ARGUMENT},
      {"encode_alloc near SIZE_MAX", cfgcodec_encode_alloc(plain, SIZE_MAX, kKey, 0, &allocated, &size),
       CFGCODEC_TOO_LARGE},
      {"decode_alloc unknown flags", cfgcodec_decode_alloc(data, 70, kKey, 4u, &allocated, &size),
       CFGCODEC_UNKNOWN_FLAGS},
      {"check NULL with a size", cfgcodec_check(nullptr, 6, 0), CFGCODEC_INVALID_ARGUMENT},
      {"check unknown flags", cfgcodec_check(data, 70, 2u), CFGCODEC_UNKNOWN_FLAGS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(size, 7u) << "a refused call set the size";
  EXPECT_EQ(allocated, nullptr) << "a refused call set its output pointer";
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(Bytes(out, out + sizeof out), Bytes(sizeof out, 0xAA));
  // Zero stands for "no such size", which is unambiguous because even an empty payload needs its
  // header. Adding 6 to SIZE_MAX would wrap round to 5.
  EXPECT_EQ(cfgcodec_encoded_size(SIZE_MAX), 0u);
  // With the header this comes to SIZE_MAX / 2 + 1, so sizes over half the range are refused even
  // though the sum does not wrap.
  EXPECT_EQ(cfgcodec_encoded_size(SIZE_MAX / 2 - 5), 0u);
}

// The empty payload: a header alone, which decodes to nothing, in a buffer
// that is still not NULL.
TEST(LibBuffers, EmptyPlainIsAHeaderAlone) {
  const Bytes encoded = EncodedByLibrary({});
  EXPECT_EQ(encoded, cfgcodec::EncodeBytes({}, kKey));
  void* out = nullptr;
  size_t size = 99;
  ASSERT_EQ(cfgcodec_decode_alloc(encoded.data(), encoded.size(), kKey, 0, &out, &size), CFGCODEC_OK);
  // An empty payload still gives a pointer, so null after a call always means failure and never an
  // empty result.
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(size, 0u);
  cfgcodec_free(out);
  // Freeing null must do nothing, so callers can free without a test after a failed call.
  cfgcodec_free(nullptr);
}

}  // namespace
