// Encoding and decoding whole files: the byte layout, round trips, and the
// promise that a failed call leaves the output exactly as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "codec/file/ConfigCodec.h"
#include "codec/file/ReplacingFile.h"
#include "TempDir.h"

using namespace cfgcodec;

namespace {

constexpr std::uint32_t kKey = 0xA1B2C3D4u;

std::uint32_t ZlibCrc(const Bytes& bytes, std::size_t from) {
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

TEST_F(CodecFiles, EmptyFileEncodesToBareHeaderAndDecodesBackToEmpty) {
  EXPECT_EQ(Encode({}), (Bytes{0x8A, 0xC3, 0x00, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_TRUE(ReadBytes(decoded).empty());
}

// Layout for every length class: signature, CRC-32 of bytes 6.. least
// significant byte first, whole words XORed with the key, a tail of n % 4 as is.
TEST_F(CodecFiles, LayoutForEveryTailLength) {
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 64u, 65u, 131071u, 131075u, 262147u}) {
    const Bytes input = RandomBytes(n, static_cast<std::uint32_t>(n));
    const Bytes file = Encode(input);
    ASSERT_EQ(file.size(), n + 6) << n;
    EXPECT_EQ(file[0], 0x8A);
    EXPECT_EQ(file[1], 0xC3);
    const std::uint32_t crc = ZlibCrc(file, 6);
    EXPECT_EQ(file[2], crc & 0xFF) << n;
    EXPECT_EQ(file[3], (crc >> 8) & 0xFF) << n;
    EXPECT_EQ(file[4], (crc >> 16) & 0xFF) << n;
    EXPECT_EQ(file[5], crc >> 24) << n;
    const std::size_t words = n / 4 * 4;
    for (std::size_t i = 0; i < n; ++i) {
      const auto keyByte = static_cast<std::uint8_t>(kKey >> (8 * (i % 4)));
      const std::uint8_t expected = i < words ? static_cast<std::uint8_t>(input[i] ^ keyByte) : input[i];
      ASSERT_EQ(file[6 + i], expected) << "n " << n << " byte " << i;
    }
  }
}

TEST_F(CodecFiles, RoundTripsAnyBytes) {
  const Bytes cases[] = {
      ToBytes("[Section]\r\nKey=Value\r\n"),
      ToBytes("[Section]\nKey=Value"),  // no final line end
      ToBytes(std::string("\r\r\n\n\0\xff mixed", 12)),
      RandomBytes(1 << 20, 1),
  };
  for (const Bytes& input : cases) {
    Encode(input);
    ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
    EXPECT_EQ(ReadBytes(decoded), input);
  }
}

TEST_F(CodecFiles, AnotherKeyPassesTheChecksumButGivesOtherBytes) {
  const Bytes input = ToBytes("[a]\nb=c\n");
  Encode(input);
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey ^ 1u));
  EXPECT_NE(ReadBytes(decoded), input);
}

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

TEST_F(CodecFiles, EncodingTwiceNeedsTwoDecodes) {
  const Bytes input = ToBytes("[x]\ny=1\n");
  const Bytes once = Encode(input);
  ASSERT_TRUE(EncodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded).size(), input.size() + 12);
  ASSERT_TRUE(DecodeConfigFile(decoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), once);
}

TEST_F(CodecFiles, LongerExistingOutputIsTruncated) {
  WriteBytes(decoded, RandomBytes(10000, 4));
  Encode(ToBytes("short"));
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str(), kKey));
  EXPECT_EQ(ReadBytes(decoded), ToBytes("short"));
}

TEST_F(CodecFiles, ReplacedOutputKeepsItsPermissionsNewOneFollowsUmask) {
  WriteBytes(plain, ToBytes("abc"));
  WriteBytes(encoded, ToBytes("old"));
  ASSERT_EQ(::chmod(encoded.c_str(), 0640), 0);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str(), kKey));
  struct stat st {};
  ASSERT_EQ(::stat(encoded.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const mode_t previous = ::umask(022);
  const bool ok = EncodeConfigFile(plain.c_str(), decoded.c_str(), kKey);
  ::umask(previous);
  ASSERT_TRUE(ok);
  ASSERT_EQ(::stat(decoded.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Each failing decode: its reason, an existing output left byte for byte, and
// no output or temporary file created.
struct DecodeFailure {
  const char* name;
  CodecStatus status;
  Bytes (*make)(const Bytes& good);
};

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
  const Bytes good = Encode(ToBytes("[Section]\nKey=Value\nTail"));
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
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CodecFiles, OutputInMissingFolderFailsAndLeavesInputAlone) {
  const Bytes input = ToBytes("[a]\nb=c\n");
  WriteBytes(plain, input);
  const std::string out = dir.file("no/such/folder/out.ini");
  const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), out.c_str(), kKey);
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
  EXPECT_EQ(r.systemError, ENOENT);
  EXPECT_EQ(ReadBytes(plain), input);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

TEST_F(CodecFiles, FolderAsOutputFailsAndStaysAFolder) {
  WriteBytes(plain, ToBytes("abc"));
  std::filesystem::create_directory(encoded);
  EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), kKey).status,
            CodecStatus::OutputNotWritable);
  EXPECT_TRUE(std::filesystem::is_directory(encoded));
}

TEST_F(CodecFiles, FifoOrDeviceAtOutputIsRefusedAndStaysInPlace) {
  WriteBytes(plain, ToBytes("abc"));
  const std::vector<std::string> targets = dir.makeSpecialFiles();
  for (const std::string& target : targets) {
    EXPECT_EQ(TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey).status,
              CodecStatus::OutputNotRegular)
        << target;
    EXPECT_FALSE(std::filesystem::is_regular_file(target)) << target;
  }
  EXPECT_EQ(dir.entries().size(), targets.size() + 1);
}

// A process that dies while writing (killed, or ended without unwinding)
// leaves no temporary file behind where the system has unnamed files.
TEST_F(CodecFiles, WriterEndedPartWayLeavesNothingBehind) {
  WriteBytes(encoded, ToBytes("old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFile output;
    const Bytes some = RandomBytes(100000, 6);
    const bool wrote = output.Open(encoded.c_str()) && output.Write(some.data(), some.size());
    ::_exit(wrote ? 0 : 1);  // no destructor runs, as after SIGKILL
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(encoded), ToBytes("old"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"encoded.ini"});
}

TEST_F(CodecFiles, OutputNameTooLongIsRefusedBeforeAnythingIsWritten) {
  WriteBytes(plain, ToBytes("abc"));
  const std::string target = dir.file(std::string(300, 'n'));
  const CodecResult r = TransformFile(Direction::Encode, plain.c_str(), target.c_str(), kKey);
  EXPECT_EQ(r.status, CodecStatus::OutputNotWritable);
  EXPECT_EQ(r.systemError, ENAMETOOLONG);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.ini"});
}

TEST_F(CodecFiles, InputsThatAreNotRegularFilesAreRefused) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& input : {dir.path().string(), fifo, std::string("/dev/zero"),
                                   std::string("/dev/null")}) {
    EXPECT_EQ(TransformFile(Direction::Encode, input.c_str(), encoded.c_str(), kKey).status,
              CodecStatus::InputNotRegular)
        << input;
    EXPECT_EQ(TransformFile(Direction::Decode, input.c_str(), decoded.c_str(), kKey).status,
              CodecStatus::InputNotRegular)
        << input;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

TEST_F(CodecFiles, TwoArgumentFormsUseTheEnvironmentKey) {
  WriteBytes(plain, ToBytes("abcdefgh"));
  ::setenv(kScrambleKeyVariable, "0x01020304", 1);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
  EXPECT_EQ(ReadBytes(encoded)[6], 'a' ^ 0x04);
  ASSERT_TRUE(DecodeConfigFile(encoded.c_str(), decoded.c_str()));
  EXPECT_EQ(ReadBytes(decoded), ToBytes("abcdefgh"));

  ::setenv(kScrambleKeyVariable, "not-a-key", 1);
  EXPECT_FALSE(EncodeConfigFile(plain.c_str(), dir.file("other.ini").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.ini")));

  ::unsetenv(kScrambleKeyVariable);
  ASSERT_TRUE(EncodeConfigFile(plain.c_str(), encoded.c_str()));
  EXPECT_EQ(ReadBytes(encoded)[6], 'a' ^ (BuiltInScrambleKey() & 0xFF));
}

// A write that fails part-way: a child with a small file size limit (and
// SIGXFSZ ignored, so write() reports EFBIG) encodes over an existing output.
TEST_F(CodecFiles, WriteFailingPartWayLeavesEarlierOutputAndNoTemporaryFile) {
  const Bytes big = RandomBytes(300000, 8);
  WriteBytes(plain, big);
  const Bytes previous = ToBytes("the earlier output");
  WriteBytes(encoded, previous);
  for (const bool decode : {false, true}) {
    if (decode) {
      ASSERT_TRUE(EncodeConfigFile(plain.c_str(), decoded.c_str(), kKey));
      WriteBytes(encoded, previous);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100000, 100000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const CodecResult r = decode
          ? TransformFile(Direction::Decode, decoded.c_str(), encoded.c_str(), kKey)
          : TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), kKey);
      ::_exit(r.status == CodecStatus::WriteFailed && r.systemError == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (decode ? "decode" : "encode");
    EXPECT_EQ(ReadBytes(encoded), previous);
    for (const auto& name : dir.entries()) EXPECT_EQ(name.find(".cfgcodec-"), std::string::npos) << name;
  }
}

}  // namespace
