// Faults the codec functions must survive with nothing lost: a full disk and
// a file size limit met at every stage of a write, inputs that change size
// while they are read, inputs that are not regular files, and odd paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <functional>
#include <optional>

#include "CaseNames.h"
#include "SmallFilesystem.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "PayloadPump.h"

using namespace cfgcodec;

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kKey = 0x0BADF00Du;

using Operation = CodecResult (*)(const char*, const char*, std::uint32_t);

CodecResult EncodeFileStatus(const char* input, const char* output, std::uint32_t key) {
  return TransformFile(Direction::Encode, input, output, key);
}
CodecResult DecodeFileStatus(const char* input, const char* output, std::uint32_t key) {
  return TransformFile(Direction::Decode, input, output, key);
}

struct Way {
  const char* name;
  Operation operation;
};
const Way kEncode{"encode", &EncodeFileStatus};
const Way kDecode{"decode", &DecodeFileStatus};

std::string Describe(const CodecResult& r) {
  return std::string(DescribeStatus(r.status)) + " (status " +
         std::to_string(static_cast<int>(r.status)) + ", error " + std::to_string(r.systemError) + ")";
}

bool IsSoundEncoded(const Bytes& file) {
  if (file.size() < kHeaderSize || file[0] != kSignature0 || file[1] != kSignature1) return false;
  const auto stored = static_cast<std::uint32_t>(file[2] | file[3] << 8 | file[4] << 16) |
                      static_cast<std::uint32_t>(file[5]) << 24;
  return stored == static_cast<std::uint32_t>(
                       ::crc32(0L, file.data() + kHeaderSize, static_cast<uInt>(file.size() - kHeaderSize)));
}

// ---------------------------------------------------------------------------
// The output's filesystem fills up.

struct DiskFullCase {
  const char* name;
  Way direction;
  std::size_t inputSize;       // plain bytes; decode cases decode their encoding
  SmallFilesystemSize size;
  bool fillTheRest;            // a filler file takes every free block first
  CodecStatus status;
};

const DiskFullCase kDiskFullCases[] = {
    {"encode_part_way", kEncode, 600 * 1024, {256 * 1024}, false, CodecStatus::WriteFailed},
    {"decode_part_way", kDecode, 600 * 1024, {256 * 1024}, false, CodecStatus::WriteFailed},
    {"encode_no_block_left", kEncode, 100, {64 * 1024}, true, CodecStatus::WriteFailed},
    {"decode_no_block_left", kDecode, 100, {64 * 1024}, true, CodecStatus::WriteFailed},
    // The root folder and the earlier output take both inodes: no temporary file.
    {"encode_no_inode_left", kEncode, 100, {64 * 1024, 2}, false, CodecStatus::OutputNotWritable},
};

class DiskFull : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(DiskFull, FailsWithNoSpaceLeavesEarlierOutputAndNoTemporaryFile) {
  const DiskFullCase& c = GetParam();
  TempDir dir;
  const std::string plain = dir.file("plain.ini");
  const std::string input = dir.file("input");
  WriteBytes(plain, RandomBytes(c.inputSize, 11));
  if (c.direction.operation == kDecode.operation)
    ASSERT_TRUE(TransformFile(Direction::Encode, plain.c_str(), input.c_str(), kKey).ok());
  else
    fs::copy_file(plain, input);
  const std::string small = dir.file("small");
  fs::create_directory(small);

  const SmallFilesystemOutcome outcome = RunOnSmallFilesystem(small, c.size, [&]() -> std::string {
    const std::string output = small + "/out.ini";
    const Bytes earlier = ToBytes("the earlier output\n");
    WriteBytes(output, earlier);
    const std::string filler = small + "/filler";
    if (c.fillTheRest) {
      // Fill to the last block; the write that finds no room ends the filling.
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) return "cannot create the filler";
      const Bytes block(4096, 0xFF);
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
    }
    const std::vector<std::string> before = FolderEntries(small);

    const CodecResult r = c.direction.operation(input.c_str(), output.c_str(), kKey);
    if (r.status != c.status || r.systemError != ENOSPC) return "got " + Describe(r);
    if (ReadBytes(output) != earlier) return "the earlier output changed";
    if (FolderEntries(small) != before) return "left behind: " + EntriesText(FolderEntries(small));

    // Where room can be made, the same call then succeeds: it was the space
    // that failed it, nothing else.
    if (c.fillTheRest) fs::remove(filler);
    if (c.size.inodes != 0) fs::remove(output);
    if (c.fillTheRest || c.size.inodes != 0) {
      const CodecResult again = c.direction.operation(input.c_str(), output.c_str(), kKey);
      if (!again.ok()) return "with room made: " + Describe(again);
    }
    return "";
  });
  if (!outcome.available) GTEST_SKIP() << "no small filesystem here: " << outcome.failure;
  EXPECT_EQ(outcome.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskFull, ::testing::ValuesIn(kDiskFullCases),
                         CaseName<DiskFullCase>);

// ---------------------------------------------------------------------------
// The file size limit met at each stage of the write. The existing codec test
// covers a limit in the middle of the payload; these are the edges: nothing
// fits, the header does not fit, only the header fits, all but the last byte
// fits, and exactly everything fits.

struct SizeLimitCase {
  const char* name;
  std::int64_t limitFromEnd;  // the limit as an offset from the output's full size
  std::int64_t limitFixed;    // used when limitFromEnd is 0
  bool succeeds;
};

const SizeLimitCase kSizeLimitCases[] = {
    {"nothing", 0, 0, false},
    {"header_less_one", 0, kHeaderSize - 1, false},
    {"header_only", 0, kHeaderSize, false},
    {"all_but_last_byte", -1, 0, false},
    {"exactly_all", 0, -1, true},
};

class SizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(SizeLimit, FailsCleanlyUnlessEverythingFits) {
  const SizeLimitCase& c = GetParam();
  TempDir dir;
  const std::string plain = dir.file("plain.ini");
  const std::string encoded = dir.file("encoded.ini");
  const std::string output = dir.file("out.ini");
  const Bytes content = RandomBytes(kChunkSize + 7, 5);  // more than one chunk, with a tail
  WriteBytes(plain, content);
  ASSERT_TRUE(TransformFile(Direction::Encode, plain.c_str(), encoded.c_str(), kKey).ok());
  const Bytes earlier = ToBytes("the earlier output\n");

  for (const Way& direction : {kEncode, kDecode}) {
    WriteBytes(output, earlier);
    const std::string& input = direction.operation == kEncode.operation ? plain : encoded;
    const auto fullSize = static_cast<std::int64_t>(
        direction.operation == kEncode.operation ? content.size() + kHeaderSize : content.size());
    const std::int64_t limit = c.limitFixed == -1 ? fullSize
                               : c.limitFromEnd != 0 ? fullSize + c.limitFromEnd
                                                     : c.limitFixed;
    const std::string failure = RunInChild([&]() -> std::string {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return "setrlimit failed";
      const CodecResult r = direction.operation(input.c_str(), output.c_str(), kKey);
      if (c.succeeds) return r.ok() ? "" : "got " + Describe(r);
      if (r.status != CodecStatus::WriteFailed || r.systemError != EFBIG) return "got " + Describe(r);
      return "";
    });
    EXPECT_EQ(failure, "") << direction.name << " with a limit of " << limit;
    if (c.succeeds) {
      EXPECT_EQ(static_cast<std::int64_t>(ReadBytes(output).size()), fullSize) << direction.name;
    } else {
      EXPECT_EQ(ReadBytes(output), earlier) << direction.name;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded.ini", "out.ini", "plain.ini"}))
        << direction.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeLimit, ::testing::ValuesIn(kSizeLimitCases),
                         CaseName<SizeLimitCase>);

// ---------------------------------------------------------------------------
// The input changes size between measuring and reading.

// The pump is the one place that reads a measured input; here the sink changes
// the file after the first chunk arrived, at exactly the worst moment. The
// pump may read one chunk ahead of its sink, so the file holds three chunks and
// a tail: whatever was read ahead, the third chunk is read after the change.
struct ResizeCase {
  const char* name;
  std::function<void(const std::string& path)> change;
};

const ResizeCase kResizeCases[] = {
    {"shrinks_to_a_chunk_boundary",
     [](const std::string& path) { fs::resize_file(path, kChunkSize); }},
    {"shrinks_into_the_next_chunk",
     [](const std::string& path) { fs::resize_file(path, kChunkSize + 10); }},
    {"shrinks_to_nothing", [](const std::string& path) { fs::resize_file(path, 0); }},
    {"grows", [](const std::string& path) { fs::resize_file(path, 4 * kChunkSize + 1); }},
};

class InputResized : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(InputResized, PumpReportsInputChanged) {
  TempDir dir;
  const std::string path = dir.file("input");
  WriteBytes(path, RandomBytes(3 * kChunkSize + 3, 7));
  for (const Direction direction : {Direction::Encode, Direction::Decode}) {
    InputFile input;
    ASSERT_EQ(OpenInputFile(path.c_str(), input), OpenInputResult::Ok);
    bool changed = false;
    const PumpResult pumped =
        PumpPayload(input.handle.get(), input.size, direction, kKey, [&](const std::uint8_t*, std::size_t) {
          if (!changed) GetParam().change(path);
          changed = true;
          return 0;
        });
    EXPECT_EQ(pumped.result.status, CodecStatus::InputChanged);
    WriteBytes(path, RandomBytes(3 * kChunkSize + 3, 7));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputResized, ::testing::ValuesIn(kResizeCases),
                         CaseName<ResizeCase>);

// A file measured and then changed before its first read. A file shorter
// than a chunk is read in one go that asks for a byte more than measured, so
// that spare byte, not a later probe, tells it grew; a file of exactly a
// chunk still ends with the probe. Only a chunk known to end the payload
// reaches the last-chunk sink, with the whole payload's checksum.
struct MeasuredCase {
  const char* name;
  std::int64_t size;   // measured
  std::int64_t after;  // when the pump starts
  CodecStatus status;
};

const MeasuredCase kMeasuredCases[] = {
    {"small_as_measured", 100, 100, CodecStatus::Success},
    {"small_grew_by_a_byte", 100, 101, CodecStatus::InputChanged},
    {"small_shrank_by_a_byte", 100, 99, CodecStatus::InputChanged},
    {"small_emptied", 100, 0, CodecStatus::InputChanged},
    {"empty_as_measured", 0, 0, CodecStatus::Success},
    {"empty_grew", 0, 1, CodecStatus::InputChanged},
    {"chunk_as_measured", static_cast<std::int64_t>(kChunkSize), static_cast<std::int64_t>(kChunkSize),
     CodecStatus::Success},
    {"chunk_grew_by_a_byte", static_cast<std::int64_t>(kChunkSize), static_cast<std::int64_t>(kChunkSize) + 1,
     CodecStatus::InputChanged},
    {"chunk_and_tail_grew_by_a_byte", static_cast<std::int64_t>(kChunkSize) + 9,
     static_cast<std::int64_t>(kChunkSize) + 10, CodecStatus::InputChanged},
};

class InputMeasured : public ::testing::TestWithParam<MeasuredCase> {};

TEST_P(InputMeasured, ChangeBeforeTheFirstReadIsNoticed) {
  const MeasuredCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file("input");
  const Bytes bytes = RandomBytes(static_cast<std::size_t>(std::max(c.size, c.after)), 11);
  WriteBytes(path, Bytes(bytes.begin(), bytes.begin() + c.size));
  InputFile input;
  ASSERT_EQ(OpenInputFile(path.c_str(), input), OpenInputResult::Ok);
  WriteBytes(path, Bytes(bytes.begin(), bytes.begin() + c.after));

  Bytes seen;
  int lastCalls = 0;
  std::uint32_t lastCrc = 0;
  const PumpResult pumped = PumpPayload(
      input.handle.get(), input.size, Direction::Decode, kKey,
      [&](const std::uint8_t* data, std::size_t size) {
        EXPECT_EQ(lastCalls, 0) << "a chunk after the last";
        seen.insert(seen.end(), data, data + size);
        return 0;
      },
      [&](const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
        ++lastCalls;
        lastCrc = crc;
        seen.insert(seen.end(), data, data + size);
        return 0;
      });
  EXPECT_EQ(pumped.result.status, c.status);
  if (c.status != CodecStatus::Success) return;
  // Decoding with a key changes nothing but whole words, and the checksum is
  // over the bytes as read.
  EXPECT_EQ(pumped.crc, static_cast<std::uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()))));
  EXPECT_EQ(seen.size(), bytes.size());
  // The small file's one chunk is known to be its last; a whole chunk is
  // known to be the last only once the probe found nothing more.
  EXPECT_EQ(lastCalls, c.size > 0 && c.size < static_cast<std::int64_t>(kChunkSize) ? 1 : 0);
  if (lastCalls == 1) {
    EXPECT_EQ(lastCrc, pumped.crc);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InputMeasured, ::testing::ValuesIn(kMeasuredCases),
                         CaseName<MeasuredCase>);

// Kernel files whose measured size is not their content's: /proc files measure
// 0 bytes and read as more, many /sys files measure a page and read as less.
// Both are named for what they are, before anything is read or written.
TEST(InputSizeLies, KernelFilesAreRefusedAsSuch) {
  TempDir dir;
  const std::string output = dir.file("out.ini");
  for (const std::string input : {"/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0) continue;  // not every system has both
    for (const Way& direction : {kEncode, kDecode}) {
      const CodecResult r = direction.operation(input.c_str(), output.c_str(), kKey);
      EXPECT_EQ(r.status, CodecStatus::InputSizeUnknown) << input << ": " << Describe(r);
    }
    EXPECT_TRUE(dir.entries().empty()) << input;
  }
}

// Another process rewrites the input in place, between a long and a short
// version, while it is encoded and decoded over and over. The input passes
// through every length in between, so an encode may read any of them and a
// mix of both versions; whatever it read, a success is a sound encoded file.
// A decode succeeds only on exactly one version's content. A failure names its
// reason and leaves the earlier output alone.
TEST(InputRewrittenMeanwhile, NeverAnUnsoundSuccess) {
  constexpr int kAttempts = 200;
  TempDir dir;
  const Bytes longPlain = RandomBytes(kChunkSize + kChunkSize / 4 + 1, 21);
  const Bytes shortPlain = RandomBytes(kChunkSize / 8 + 2, 22);
  Bytes longEncoded;
  Bytes shortEncoded;
  for (auto [plain, encoded] : {std::pair{&longPlain, &longEncoded}, std::pair{&shortPlain, &shortEncoded}}) {
    WriteBytes(dir.file("tmp"), *plain);
    ASSERT_TRUE(TransformFile(Direction::Encode, dir.file("tmp").c_str(), dir.file("tmp.enc").c_str(), kKey).ok());
    *encoded = ReadBytes(dir.file("tmp.enc"));
  }
  fs::remove(dir.file("tmp"));
  fs::remove(dir.file("tmp.enc"));

  for (const Way& direction : {kEncode, kDecode}) {
    const bool decode = direction.operation == kDecode.operation;
    const Bytes& longVersion = decode ? longEncoded : longPlain;
    const Bytes& shortVersion = decode ? shortEncoded : shortPlain;
    const std::string input = dir.file("input");
    const std::string output = dir.file("output");
    WriteBytes(input, longVersion);

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Same inode throughout: truncate and write in place, never rename.
      const int fd = ::open(input.c_str(), O_WRONLY);
      for (std::uint64_t round = 0;; ++round) {
        const Bytes& version = round % 2 == 0 ? shortVersion : longVersion;
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, version.data(), version.size(), 0) < 0) ::_exit(1);
        ::usleep(static_cast<useconds_t>(round % 7 * 100));  // sometimes the file stands still for a moment
      }
    }

    const Bytes earlier = ToBytes("earlier");
    int successes = 0;
    int changed = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      WriteBytes(output, earlier);
      const CodecResult r = direction.operation(input.c_str(), output.c_str(), kKey);
      const Bytes result = ReadBytes(output);
      if (r.ok()) {
        ++successes;
        if (decode) {
          EXPECT_TRUE(result == longPlain || result == shortPlain) << "decoded " << result.size() << " bytes";
        } else {
          EXPECT_TRUE(IsSoundEncoded(result));
          EXPECT_LE(result.size(), longPlain.size() + kHeaderSize);
        }
      } else {
        changed += r.status == CodecStatus::InputChanged;
        EXPECT_EQ(result, earlier) << Describe(r);
        const bool expected = r.status == CodecStatus::InputChanged ||
                              (decode && (r.status == CodecStatus::ChecksumMismatch ||
                                          r.status == CodecStatus::NotEncoded ||
                                          r.status == CodecStatus::HeaderTruncated));
        EXPECT_TRUE(expected) << Describe(r);
      }
      if (HasFailure()) break;
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"input", "output"})) << direction.name;
    // Not asserted, as it depends on timing; shown so a run that never caught a
    // change in the act is visible.
    std::printf("%s: %d successes, %d input-changed failures of %d\n", direction.name, successes, changed,
                kAttempts);
  }
}

// ---------------------------------------------------------------------------
// Inputs that are not regular files, beyond the folder, FIFO, /dev/zero and
// /dev/null of the codec tests: each fails with its reason at once (an alarm
// turns a hang or an endless read into a failure) and creates nothing.

struct OddInput {
  const char* name;
  std::function<std::optional<std::string>(const TempDir& dir)> make;  // nullopt: cannot here
  CodecStatus status;
  int systemError;
};

std::optional<std::string> Socket(const TempDir& dir) {
  const std::string path = dir.file("socket");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd, 1) == 0;
  ::close(fd);  // the socket file stays
  return bound ? std::optional(path) : std::nullopt;
}

std::optional<std::string> ExistingDevice(const char* path) {
  return ::access(path, R_OK) == 0 ? std::optional<std::string>(path) : std::nullopt;
}

std::optional<std::string> FirstBlockDevice(const TempDir& dir) {
  // A block device node of our own (loop device 0) keeps the test off real disks.
  const std::string path = dir.file("block");
  return ::mknod(path.c_str(), S_IFBLK | 0600, ::makedev(7, 0)) == 0 ? std::optional(path) : std::nullopt;
}

const OddInput kOddInputs[] = {
    {"socket", Socket, CodecStatus::InputNotRegular, 0},
    {"endless_random_device", [](const TempDir&) { return ExistingDevice("/dev/urandom"); },
     CodecStatus::InputNotRegular, 0},
    {"full_device", [](const TempDir&) { return ExistingDevice("/dev/full"); },
     CodecStatus::InputNotRegular, 0},
    {"block_device", FirstBlockDevice, CodecStatus::InputNotRegular, 0},
    {"link_to_zero_device",
     [](const TempDir& dir) {
       fs::create_symlink("/dev/zero", dir.file("zero-link"));
       return dir.file("zero-link");
     },
     CodecStatus::InputNotRegular, 0},
    {"link_to_folder",
     [](const TempDir& dir) {
       fs::create_directory(dir.file("folder"));
       fs::create_directory_symlink(dir.file("folder"), dir.file("folder-link"));
       return dir.file("folder-link");
     },
     CodecStatus::InputNotRegular, 0},
    {"pipe_with_a_writer_through_proc",
     [](const TempDir&) -> std::optional<std::string> {
       // Both ends stay open for the rest of the test process, so a reader
       // would find data and never an end.
       static int fds[2] = {-1, -1};
       if (fds[0] < 0 && ::pipe(fds) != 0) return std::nullopt;
       [[maybe_unused]] const ssize_t n = ::write(fds[1], "\x8A\xC3\0\0\0\0", 6);
       return "/proc/self/fd/" + std::to_string(fds[0]);
     },
     CodecStatus::InputNotRegular, 0},
    {"dangling_link",
     [](const TempDir& dir) {
       fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
       return dir.file("dangling");
     },
     CodecStatus::InputUnreadable, ENOENT},
    {"link_loop",
     [](const TempDir& dir) {
       fs::create_symlink(dir.file("loop-b"), dir.file("loop-a"));
       fs::create_symlink(dir.file("loop-a"), dir.file("loop-b"));
       return dir.file("loop-a");
     },
     CodecStatus::InputUnreadable, ELOOP},
    {"file_named_as_a_folder",
     [](const TempDir& dir) {
       WriteBytes(dir.file("regular"), ToBytes("[a]\n"));
       return dir.file("regular") + "/";
     },
     CodecStatus::InputUnreadable, ENOTDIR},
    {"empty_path", [](const TempDir&) { return std::optional<std::string>(""); },
     CodecStatus::InputUnreadable, ENOENT},
};

class OddInputTest : public ::testing::TestWithParam<OddInput> {};

TEST_P(OddInputTest, FailsAtOnceWithItsReasonAndCreatesNothing) {
  TempDir dir;
  const std::optional<std::string> made = GetParam().make(dir);
  if (!made) GTEST_SKIP() << "cannot make this kind of input here";
  const std::string& input = *made;
  const std::string output = dir.file("out.ini");
  const Bytes earlier = ToBytes("earlier");
  WriteBytes(output, earlier);
  const std::vector<std::string> before = dir.entries();

  for (const Way& direction : {kEncode, kDecode}) {
    ::alarm(30);  // a hang ends the test process with SIGALRM
    const CodecResult r = direction.operation(input.c_str(), output.c_str(), kKey);
    ::alarm(0);
    EXPECT_EQ(r.status, GetParam().status) << direction.name << ": " << Describe(r);
    EXPECT_EQ(r.systemError, GetParam().systemError) << direction.name << ": " << Describe(r);
    EXPECT_EQ(ReadBytes(output), earlier) << direction.name;
    EXPECT_EQ(dir.entries(), before) << direction.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddInputTest, ::testing::ValuesIn(kOddInputs),
                         CaseName<OddInput>);

// ---------------------------------------------------------------------------
// Odd names, as input and output, given with their folder and bare (relative
// to the working folder): they round-trip and leave only themselves behind.

struct OddName {
  const char* name;
  std::string file;
};

const OddName kOddNames[] = {
    {"spaces", "with some spaces.ini"},
    {"leading_and_trailing_space", " padded "},
    {"leading_dash", "-o.ini"},
    {"double_dash", "--"},
    {"single_dash", "-"},
    {"non_ascii", "\xC3\xBC\x6E\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9-\xE8\xA8\xAD\xE5\xAE\x9A.ini"},
    {"not_utf8", "\xFF\xFE\x80.ini"},
    {"line_break", "two\nlines.ini"},
    {"backslash", "back\\slash.ini"},
    {"longest_name", std::string(NAME_MAX - 4, 'n') + ".ini"},
};

class OddNameTest : public ::testing::TestWithParam<OddName> {
 protected:
  void TearDown() override { fs::current_path(previous); }
  fs::path previous = fs::current_path();
};

// Encoding and decoding in place puts the odd name on both sides at once.
TEST_P(OddNameTest, RoundTripsInPlaceByFullAndBarePath) {
  TempDir dir;
  fs::current_path(dir.path());
  const std::string& name = GetParam().file;
  const Bytes content = ToBytes("[Odd]\nName=yes\n");
  for (const bool bare : {false, true}) {
    const std::string path = bare ? name : dir.file(name);
    WriteBytes(dir.file(name), content);
    const CodecResult e = TransformFile(Direction::Encode, path.c_str(), path.c_str(), kKey);
    ASSERT_TRUE(e.ok()) << (bare ? "bare: " : "full: ") << Describe(e);
    EXPECT_EQ(ReadBytes(dir.file(name)).size(), content.size() + kHeaderSize);
    const CodecResult d = TransformFile(Direction::Decode, path.c_str(), path.c_str(), kKey);
    ASSERT_TRUE(d.ok()) << (bare ? "bare: " : "full: ") << Describe(d);
    EXPECT_EQ(ReadBytes(dir.file(name)), content);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OddNameTest, ::testing::ValuesIn(kOddNames),
                         CaseName<OddName>);

// Names and paths beyond the system's limits are refused with the system's
// reason, as input and as output, and nothing is created.
TEST(TooLongPaths, AreRefusedWithNameTooLong) {
  TempDir dir;
  const std::string plain = dir.file("plain.ini");
  WriteBytes(plain, ToBytes("[a]\n"));
  // A folder chain 100 to 200 bytes short of PATH_MAX: a file in it with a
  // short name still works, one with a long name makes a path past the limit.
  fs::path deep = dir.path();
  while (deep.string().size() < PATH_MAX - 200) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  const std::string longButFine = (deep / std::string(50, 'f')).string();
  ASSERT_LT(longButFine.size(), static_cast<std::size_t>(PATH_MAX));
  ASSERT_TRUE(TransformFile(Direction::Encode, plain.c_str(), longButFine.c_str(), kKey).ok());
  ASSERT_TRUE(TransformFile(Direction::Decode, longButFine.c_str(), longButFine.c_str(), kKey).ok());
  EXPECT_EQ(ReadBytes(longButFine), ToBytes("[a]\n"));
  fs::remove(longButFine);

  const std::string longName = dir.file(std::string(NAME_MAX + 1, 'n'));
  const std::string longPath = (deep / std::string(NAME_MAX, 'f')).string();
  ASSERT_GE(longPath.size(), static_cast<std::size_t>(PATH_MAX));
  for (const std::string& tooLong : {longName, longPath}) {
    for (const Way& direction : {kEncode, kDecode}) {
      const CodecResult asInput = direction.operation(tooLong.c_str(), plain.c_str(), kKey);
      EXPECT_EQ(asInput.status, CodecStatus::InputUnreadable) << direction.name << " " << tooLong.size();
      EXPECT_EQ(asInput.systemError, ENAMETOOLONG) << direction.name << " " << tooLong.size();
    }
    // Found too long before anything is written, not at the final rename.
    const CodecResult asOutput = TransformFile(Direction::Encode, plain.c_str(), tooLong.c_str(), kKey);
    EXPECT_EQ(asOutput.status, CodecStatus::OutputNotWritable) << Describe(asOutput);
    EXPECT_EQ(asOutput.systemError, ENAMETOOLONG) << tooLong.size();
  }
  EXPECT_TRUE(fs::is_empty(deep));
  EXPECT_EQ(ReadBytes(plain), ToBytes("[a]\n"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{std::string(100, 'd'), "plain.ini"}));
}

}  // namespace
