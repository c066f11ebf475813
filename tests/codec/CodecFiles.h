// The fixture of the whole-file codec tests: a scratch folder with a plain,
// an encoded and a decoded file name, and an encode through the library.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec_test {

using namespace cfgcodec;

constexpr std::uint32_t kKey = 0xA1B2C3D4u;

inline std::uint32_t ZlibCrc(const Bytes& bytes, std::size_t from) {
  return static_cast<std::uint32_t>(
      ::crc32(0L, bytes.data() + from, static_cast<uInt>(bytes.size() - from)));
}

class CodecFiles : public ::testing::Test {
 protected:
  TempDir dir;
  std::string plain = dir.file("plain.ini");
  std::string encoded = dir.file("encoded.ini");
  std::string decoded = dir.file("decoded.ini");

  Bytes Encode(const Bytes& input) {
    WriteBytes(plain, input);
    EXPECT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
    return ReadBytes(encoded);
  }
};

}  // namespace cfgcodec_test
