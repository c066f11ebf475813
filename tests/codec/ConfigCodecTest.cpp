// Encoding and decoding whole files: the byte layout, round trips, and the
// promise that a failed call leaves the output exactly as it was.
// Linux-only cases (modes, FIFOs, forked writers, size limits) are in
// ConfigCodecPosixTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "CodecFiles.h"
#include "TestSystem.h"

using namespace cfgcodec;
using namespace cfgcodec_test;

namespace {

// With no payload the CRC-32 runs over zero bytes and comes out as 0, so the four checksum bytes
// are zero and the whole file is the six-byte header.
TEST_F(CodecFiles, EmptyFileEncodesToBareHeaderAndDecodesBackToEmpty) {
  EXPECT_EQ(Encode({}), (Bytes{0x8A, 0xC3, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_TRUE(ReadBytes(decoded).empty());
}

// Layout for every length class: signature, CRC-32 of bytes 6.. least
// significant byte first, whole words XORed with the key, a tail of n % 4 as is.
// The lengths also take each way the header is written: with a small file's
// only chunk in one write (up to 64 KiB), before a larger only chunk, or
// first with its checksum patched at the end (a 512 KiB chunk and more).
TEST_F(CodecFiles, LayoutForEveryTailLength) {
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 64u, 65u, 65536u, 65537u, 131071u, 131075u, 262147u,
                        524288u, 524291u}) {
    const Bytes input = RandomBytes(n, static_cast<std::uint32_t>(n));
    const Bytes file = Encode(input);
    // This has to be an ASSERT: the loop below indexes up to file[n + 5], which would run past the
    // end of a shorter file.
    ASSERT_EQ(file.size(), n + 6) << n;
    EXPECT_EQ(file[0], 0x8A);
    EXPECT_EQ(file[1], 0xC3);
    // The checksum covers the payload as stored, after scrambling, so it can be checked without
    // the key.
    const std::uint32_t crc = ZlibCrc(file, 6);
    EXPECT_EQ(file[2], crc & 0xFF) << n;
    EXPECT_EQ(file[3], (crc >> 8) & 0xFF) << n;
    EXPECT_EQ(file[4], (crc >> 16) & 0xFF) << n;
    EXPECT_EQ(file[5], crc >> 24) << n;
    // Rounds n down to a multiple of 4. For n = 7 this is 4, so bytes 4 to 6 must come out
    // unchanged; for n = 3 it is 0 and the whole payload stays plain.
    const std::size_t words = n / 4 * 4;
    for (std::size_t i = 0; i < n; ++i) {
      // The key is applied least significant byte first: kKey 0xA1B2C3D4 gives D4, C3, B2, A1 for
      // i % 4 = 0, 1, 2, 3. Spelling it out per byte keeps the expectation the same on a host of
      // either byte order.
      const auto keyByte = static_cast<std::uint8_t>(kKey >> (8 * (i % 4)));
      const std::uint8_t expected = i < words ? static_cast<std::uint8_t>(input[i] ^ keyByte) : input[i];
      ASSERT_EQ(file[6 + i], expected) << "n " << n << " byte " << i;
    }
  }
}

TEST_F(CodecFiles, RoundTripsAnyBytes) {
  // The third case passes its length of 12 explicitly, because the embedded zero byte would
  // otherwise end the string after four characters. The last case, at 1 MiB, is larger than one
  // 512 KiB chunk.
  const Bytes cases[] = {
      ToBytes("[Section]\r\nKey=Value\r\n"),
      ToBytes("[Section]\nKey=Value"),  // no final line end
      ToBytes(std::string("\r\r\n\n\0\xff mixed", 12)),
      RandomBytes(1 << 20, 1),
  };
  for (const Bytes& input : cases) {
    // Called for the file it leaves at the encoded path; the returned bytes are not needed. Each
    // round overwrites the files of the round before.
    Encode(input);
    ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
    EXPECT_EQ(ReadBytes(decoded), input);
  }
}

// The checksum is taken over the scrambled bytes, so a wrong key goes unnoticed and the call still
// succeeds. Flipping key bit 0 changes the first byte of each whole word: '[' (0x5B) comes back as
// 'Z' (0x5A). The input needs at least four bytes, since a tail is not keyed at all.
TEST_F(CodecFiles, AnotherKeyPassesTheChecksumButGivesOtherBytes) {
  const Bytes input = ToBytes("[a]\nb=c\n");
  Encode(input);
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey ^ 1u));
  EXPECT_NE(ReadBytes(decoded), input);
}

// Input and output are the same path, so the input must be read in full before its name is given
// to the new content. The folder listing at the end shows that no temporary file stays behind.
TEST_F(CodecFiles, SameFileBothWays) {
  const Bytes input = ToBytes("[x]\ny=1\n");
  WriteBytes(plain, input);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), plain.c_str(), kKey));
  const Bytes once = ReadBytes(plain);
  EXPECT_EQ(once.size(), input.size() + 6);
  EXPECT_EQ(once[0], 0x8A);
  ASSERT_TRUE(DecodeConfigFile(plain.c_str(), plain.c_str(), kKey));
  EXPECT_EQ(ReadBytes(plain), input);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

// An encoded file is encoded again like any other input, with no check for an existing signature.
// The 8 input bytes grow to 14 and then to 20, and one decode takes off just the outer header and
// scrambling.
TEST_F(CodecFiles, EncodingTwiceNeedsTwoDecodes) {
  const Bytes input = ToBytes("[x]\ny=1\n");
  const Bytes once = Encode(input);
  ASSERT_TRUE(EncodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded).size(), input.size() + 12);
  ASSERT_TRUE(DecodeConfigFile(decoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), once);
}

TEST_F(CodecFiles, LongerExistingOutputIsTruncated) {
  // The old output is far longer than the five bytes that replace it, so any leftover of it would
  // show in the comparison.
  WriteBytes(decoded, RandomBytes(10000, 4));
  Encode(ToBytes("short"));
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), ToBytes("short"));
}

// Each failing decode: its reason, an existing output left byte for byte, and
// no output or temporary file created.
struct DecodeFailure {
  // Free text with spaces; CaseName turns it into a valid test name.
  const char* name;
  CodecStatus status;
  // Builds the damaged file from a correctly encoded one. A plain function pointer is enough
  // because the lambdas in the table capture nothing.
  Bytes (*make)(const Bytes& good);
};

// The signature is judged before the header length. Bytes that do not start with 8A C3 are
// NotEncoded however few they are, and a lone 8A counts as such; a file that has both bytes but
// ends before byte 6 is HeaderTruncated. The header stores no payload length, so a dropped byte
// shows up just as a checksum mismatch.
const DecodeFailure kDecodeFailures[] = {
    {"empty", CodecStatus::NotEncoded, [](const Bytes&) { return Bytes{}; }},
    {"one byte signature", CodecStatus::NotEncoded, [](const Bytes&) { return Bytes{0x8A}; }},
    {"two bytes", CodecStatus::HeaderTruncated, [](const Bytes&) { return Bytes{0x8A, 0xC3}; }},
    {"five bytes", CodecStatus::HeaderTruncated,
     [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 5); }},
    {"five plain bytes", CodecStatus::NotEncoded, [](const Bytes&) { return ToBytes("[a]\n"); }},
    {"wrong second signature byte", CodecStatus::NotEncoded,
     [](const Bytes& g) { Bytes b = g; b[1] = 0xC4; return b; }},
    {"wrong first signature byte", CodecStatus::NotEncoded,
     [](const Bytes& g) { Bytes b = g; b[0] = 0x8B; return b; }},
    {"checksum byte changed", CodecStatus::ChecksumMismatch,
     [](const Bytes& g) { Bytes b = g; b[5] ^= 0x80; return b; }},
    {"scrambled byte changed", CodecStatus::ChecksumMismatch,
     [](const Bytes& g) { Bytes b = g; b[7] ^= 1; return b; }},
    {"tail byte changed", CodecStatus::ChecksumMismatch,
     [](const Bytes& g) { Bytes b = g; b.back() ^= 1; return b; }},
    {"payload byte dropped", CodecStatus::ChecksumMismatch,
     [](const Bytes& g) { return Bytes(g.begin(), g.end() - 1); }},
};

class DecodeFailureTest : public CodecFiles, public ::testing::WithParamInterface<DecodeFailure> {};

TEST_P(DecodeFailureTest, ReportsReasonAndLeavesOutputAlone) {
  // Encode also leaves plain.ini in the folder, which is why the listings below include it.
  const Bytes good = Encode(ToBytes("[Section]\nKey=Value\nTail"));
  // Puts the damaged bytes in place of the good file at the same path.
  WriteBytes(encoded, GetParam().make(good));

  // No output yet: none is created.
  EXPECT_EQ(TransformFile(Direction::Decode, encoded.c_str(), decoded.c_str(), kKey).status, GetParam().status);
  EXPECT_FALSE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded.ini", "plain.ini"}));

  // An existing output keeps every byte.
  const Bytes previous = RandomBytes(333, 2);
  WriteBytes(decoded, previous);
  EXPECT_FALSE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), previous);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"decoded.ini", "encoded.ini", "plain.ini"}));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "two bytes"
// becomes "two_bytes". Names in the table must still differ after this replacement, because
// duplicates are rejected.
std::string CaseName(const ::testing::TestParamInfo<DecodeFailure>& param) {
  std::string name = param.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeFailureTest, ::testing::ValuesIn(kDecodeFailures), CaseName);

TEST_F(CodecFiles, MissingInputFailsBothWays) {
  const std::string missing = dir.file("missing.ini");
  EXPECT_EQ(TransformFile(Direction::Encode, missing.c_str(), encoded.c_str(), kKey).status,
            CodecStatus::InputUnreadable);
  EXPECT_EQ(TransformFile(Direction::Decode, missing.c_str(), decoded.c_str(), kKey).status,
            CodecStatus::InputUnreadable);
  // An empty folder shows that neither direction left an output or a temporary file before finding
  // the input missing.
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CodecFiles, OutputInMissingFolderFailsAndLeavesInputAlone) {
  const Bytes input = ToBytes("[a]\nb=c\n");
  WriteBytes(plain, input);
  // Several levels of the path do not exist, and the codec is expected to fail rather than create
  // them.
  const std::string out = dir.file("no/such/folder/out.ini");
  const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), out.c_str(), kKey);
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
  // OutputNotWritable is also the status for a folder or an overlong name at the output, so the
  // system error is what tells the cause.
  EXPECT_EQ(r.systemError, kMissingFolderError);
  EXPECT_EQ(ReadBytes(plain), input);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

TEST_F(CodecFiles, FolderAsOutputFailsAndStaysAFolder) {
  WriteBytes(plain, ToBytes("abc"));
  // The folder is empty, so a replacement step that first removed whatever holds the output name
  // could succeed in deleting it.
  std::filesystem::create_directory(encoded);
  EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), kKey).status,
            CodecStatus::OutputNotWritable);
  EXPECT_TRUE(std::filesystem::is_directory(encoded));
}

TEST_F(CodecFiles, OutputNameTooLongIsRefusedBeforeAnythingIsWritten) {
  WriteBytes(plain, ToBytes("abc"));
  // 300 characters exceed the 255 that common file systems allow for one name, while the folder
  // itself exists and is writable.
  const std::string target = dir.file(std::string(300, 'n'));
  const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey);
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
  EXPECT_EQ(r.systemError, kNameTooLongError);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

TEST_F(CodecFiles, TwoArgumentFormsUseTheEnvironmentKey) {
  WriteBytes(plain, ToBytes("abcdefgh"));
  // The variable changes between calls within one process, so the key has to be looked up on each
  // call and not kept from the first.
  SetEnvironment(kScrambleKeyVariable, "0x01020304");
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
  // Byte 6 is the first payload byte and meets the key's lowest byte: 0x61 ^ 0x04 = 0x65.
  EXPECT_EQ(ReadBytes(encoded)[6], 'a' ^ 0x04);
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str()));
  EXPECT_EQ(ReadBytes(decoded), ToBytes("abcdefgh"));

  // A value that is set but cannot be parsed makes the call fail; it must not fall back to the
  // built-in key, which serves the unset case below.
  SetEnvironment(kScrambleKeyVariable, "not-a-key");
  EXPECT_FALSE(EncodeConfigFile(plain.c_str(), dir.file("other.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.ini")));

  UnsetEnvironment(kScrambleKeyVariable);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
  EXPECT_EQ(ReadBytes(encoded)[6], 'a' ^ (BuiltInScrambleKey() & 0xFF));
}

}  // namespace
