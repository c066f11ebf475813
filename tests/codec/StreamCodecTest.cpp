// The codec's stream paths: two-pass encode and verify-then-decode of a file
// to a sink, one-pass stream to file, header reading, whole-file
// verification and the spool that makes a stream readable twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "codec/file/EncodedHeader.h"
#include "codec/file/FileIo.h"
#include "codec/file/PayloadPump.h"
#include "codec/file/SpoolFile.h"
#include "codec/file/StreamCodec.h"
#include "TempDir.h"

using namespace cfgcodec;

namespace {

constexpr std::uint32_t kKey = 0x0BADF00Du;

// The read end of a pipe fed from a thread, as standard input would be.
class FedPipe {
 public:
  explicit FedPipe(Bytes bytes) {
    // A reader that stops early gives the writer EPIPE instead of a signal.
    ::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read_ = FileHandle(fds[0]);
    writer_ = std::thread([fd = fds[1], data = std::move(bytes)] {
      WriteFully(fd, data.data(), data.size());
      ::close(fd);
    });
  }
  ~FedPipe() {
    read_.close();  // a reader that stopped early must not leave the writer blocked
    writer_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  int fd() const { return read_.get(); }

 private:
  FileHandle read_;
  std::thread writer_;
};

struct Collected {
  Bytes bytes;
  int calls = 0;
  ChunkSink sink() {
    return [this](const std::uint8_t* data, std::size_t size) {
      ++calls;
      bytes.insert(bytes.end(), data, data + size);
      return 0;
    };
  }
};

class StreamCodec : public ::testing::Test {
 protected:
  TempDir dir;
  std::string plainPath = dir.file("plain");
  std::string encodedPath = dir.file("encoded");

  Bytes LibraryEncode(const Bytes& plain) {
    WriteBytes(plainPath, plain);
    EXPECT_TRUE(TransformFile(Direction::Encode, plainPath.c_str(), encodedPath.c_str(), kKey).ok());
    return ReadBytes(encodedPath);
  }

  InputFile Open(const std::string& path, const Bytes& content) {
    WriteBytes(path, content);
    InputFile input;
    EXPECT_TRUE(OpenCodecInput(path.c_str(), input).ok());
    return input;
  }
};

// Sizes around the word tail and across read chunks.
const std::size_t kSizes[] = {0, 1, 3, 4, 7, kChunkSize - 1, kChunkSize, 2 * kChunkSize + 5};

TEST_F(StreamCodec, FileToSinkMatchesTheLibraryBothWays) {
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size));
    const Bytes encoded = LibraryEncode(plain);

    InputFile plainInput = Open(dir.file("p2"), plain);
    Collected encodedOut;
    EXPECT_TRUE(TransformFileToSink(Direction::Encode, plainInput, kKey, encodedOut.sink()).ok());
    EXPECT_EQ(encodedOut.bytes, encoded);

    InputFile encodedInput = Open(dir.file("e2"), encoded);
    Collected plainOut;
    EXPECT_TRUE(TransformFileToSink(Direction::Decode, encodedInput, kKey, plainOut.sink()).ok());
    EXPECT_EQ(plainOut.bytes, plain);
  }
}

TEST_F(StreamCodec, StreamToFileMatchesTheLibraryBothWays) {
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size) + 1);
    const Bytes encoded = LibraryEncode(plain);
    const std::string out = dir.file("out");
    {
      FedPipe pipe(plain);
      ASSERT_TRUE(TransformDescriptorToFile(Direction::Encode, pipe.fd(), out.c_str(), kKey).ok());
    }
    EXPECT_EQ(ReadBytes(out), encoded);
    {
      FedPipe pipe(encoded);
      ASSERT_TRUE(TransformDescriptorToFile(Direction::Decode, pipe.fd(), out.c_str(), kKey).ok());
    }
    EXPECT_EQ(ReadBytes(out), plain);
  }
}

// Whatever is wrong, the plain bytes of an unsound file never reach the sink.
// A standard input or output someone else made non-blocking (a terminal or
// pipe shared with another program) is waited on, never failed with EAGAIN.
// The peers start late and go slowly so that the codec finds the pipe empty
// or full; the outcome must not depend on how often it does.
TEST_F(StreamCodec, NonBlockingStreamsAreWaitedOn) {
  const Bytes plain = RandomBytes(3 * kChunkSize + 5, 21);
  const std::string out = dir.file("out");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FileHandle readEnd(fds[0]);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([fd = fds[1], &plain] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFully(fd, plain.data(), plain.size());
    ::close(fd);
  });
  const CodecResult encoded = TransformDescriptorToFile(Direction::Encode, readEnd.get(), out.c_str(), kKey);
  ::signal(SIGPIPE, SIG_IGN);
  readEnd.close();  // a codec that gave up must not leave the writer blocked
  writer.join();
  EXPECT_TRUE(encoded.ok()) << encoded.systemError;
  EXPECT_EQ(ReadBytes(out), LibraryEncode(plain));

  ASSERT_EQ(::pipe(fds), 0);
  FileHandle writeEnd(fds[1]);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  Bytes received;
  std::thread reader([fd = fds[0], &received] {
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      received.insert(received.end(), buffer, buffer + n);
      if (received.size() % (64 * 1024) < sizeof buffer)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  });
  EXPECT_TRUE(WriteFully(writeEnd.get(), plain.data(), plain.size())) << errno;
  writeEnd.close();
  reader.join();
  EXPECT_EQ(received, plain);
}

TEST_F(StreamCodec, DecodeToSinkEmitsNothingOfAnUnsoundFile) {
  Bytes tampered = LibraryEncode(RandomBytes(2 * kChunkSize + 9, 4));
  tampered.back() ^= 0x40;
  const struct {
    const char* name;
    Bytes file;
    CodecStatus status;
  } cases[] = {
      {"empty", {}, CodecStatus::NotEncoded},
      {"signature's first byte only", {0x8A}, CodecStatus::NotEncoded},
      {"second byte wrong", {0x8A, 0xC4, 0, 0, 0, 0}, CodecStatus::NotEncoded},
      {"header cut short", {0x8A, 0xC3, 0, 0, 0}, CodecStatus::HeaderTruncated},
      {"damage in the last chunk", tampered, CodecStatus::ChecksumMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile input = Open(dir.file("bad"), c.file);
    Collected out;
    EXPECT_EQ(TransformFileToSink(Direction::Decode, input, kKey, out.sink()).status, c.status);
    EXPECT_EQ(out.calls, 0);
  }
}

// The file changes while its header is already out: the second pass differs
// from the first, which must not pass unnoticed.
TEST_F(StreamCodec, FileToSinkNoticesAnInputChangedBetweenPasses) {
  const Bytes plain = RandomBytes(2 * kChunkSize + 10, 6);
  const Bytes encoded = LibraryEncode(plain);
  for (const bool encoding : {true, false}) {
    for (const bool grow : {false, true}) {
      SCOPED_TRACE(std::string(encoding ? "encode" : "decode") + (grow ? ", grows" : ", same size"));
      const std::string path = dir.file("changing");
      InputFile input = Open(path, encoding ? plain : encoded);
      const FileHandle writer(::open(path.c_str(), O_RDWR));
      ASSERT_TRUE(writer.valid());
      const auto size = static_cast<off_t>(input.size);
      bool changed = false;
      // The sink's first call comes after the first pass (the header of an
      // encode, the first plain chunk of a decode); the change lands in the
      // last chunk, which the second pass has yet to read.
      const ChunkSink sink = [&](const std::uint8_t*, std::size_t) {
        if (!changed) {
          changed = true;
          std::uint8_t byte = 0;
          EXPECT_EQ(::pread(writer.get(), &byte, 1, size - 1), 1);
          byte ^= 0xFF;
          EXPECT_EQ(::pwrite(writer.get(), &byte, 1, grow ? size : size - 1), 1);
        }
        return 0;
      };
      const CodecResult r = TransformFileToSink(encoding ? Direction::Encode : Direction::Decode,
                                                input, kKey, sink);
      EXPECT_EQ(r.status, CodecStatus::InputChanged);
    }
  }
}

TEST_F(StreamCodec, AFailingSinkReportsItsError) {
  InputFile input = Open(plainPath, RandomBytes(100, 8));
  const ChunkSink full = [](const std::uint8_t*, std::size_t) { return ENOSPC; };
  const CodecResult r = TransformFileToSink(Direction::Encode, input, kKey, full);
  EXPECT_EQ(r.status, CodecStatus::WriteFailed);
  EXPECT_EQ(r.systemError, ENOSPC);
}

TEST_F(StreamCodec, UnsoundStreamLeavesTheOutputAsItWas) {
  Bytes tampered = LibraryEncode(RandomBytes(2 * kChunkSize + 3, 9));
  tampered[kHeaderSize + 1] ^= 0x01;
  const std::string out = dir.file("out");
  const Bytes old = ToBytes("previous output");
  const struct {
    Bytes stream;
    CodecStatus status;
  } cases[] = {
      {ToBytes("plain text"), CodecStatus::NotEncoded},
      {{0x8A, 0xC3, 1, 2}, CodecStatus::HeaderTruncated},
      {tampered, CodecStatus::ChecksumMismatch},
  };
  for (const auto& c : cases) {
    WriteBytes(out, old);
    FedPipe pipe(c.stream);
    EXPECT_EQ(TransformDescriptorToFile(Direction::Decode, pipe.fd(), out.c_str(), kKey).status, c.status);
    EXPECT_EQ(ReadBytes(out), old);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded", "out", "plain"}));

  FedPipe pipe(ToBytes("x"));
  const CodecResult missing = TransformDescriptorToFile(Direction::Encode, pipe.fd(), dir.file("no/out").c_str(), kKey);
  EXPECT_EQ(missing.status, CodecStatus::OutputNotWritable);
  EXPECT_EQ(missing.systemError, ENOENT);
}

TEST_F(StreamCodec, VerifyTellsSoundFromDamagedOnFilesAndStreams) {
  const Bytes sound = LibraryEncode(RandomBytes(kChunkSize + 2, 10));
  Bytes damagedChecksum = sound;
  damagedChecksum[5] ^= 0x10;
  const struct {
    const char* name;
    Bytes file;
    CodecStatus status;
  } cases[] = {
      {"sound", sound, CodecStatus::Success},
      {"bare header of an empty file", {0x8A, 0xC3, 0, 0, 0, 0}, CodecStatus::Success},
      {"checksum byte changed", damagedChecksum, CodecStatus::ChecksumMismatch},
      {"signature and three bytes", {0x8A, 0xC3, 0, 0, 0}, CodecStatus::HeaderTruncated},
      {"signature alone", {0x8A, 0xC3}, CodecStatus::HeaderTruncated},
      {"one signature byte", {0x8A}, CodecStatus::NotEncoded},
      {"plain", ToBytes("[a]\nb=1\n"), CodecStatus::NotEncoded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile input = Open(dir.file("v"), c.file);
    EXPECT_EQ(VerifyEncoded(input.handle.get(), input.size).status, c.status);
    FedPipe pipe(c.file);
    EXPECT_EQ(VerifyEncoded(pipe.fd(), kReadToEnd).status, c.status);
  }
}

TEST_F(StreamCodec, HeaderOfAFileShorterThanMeasuredIsAChange) {
  const std::string path = dir.file("shrinks");
  InputFile input = Open(path, LibraryEncode(RandomBytes(10, 1)));
  ASSERT_EQ(::truncate(path.c_str(), 3), 0);
  EXPECT_EQ(ReadEncodedHeader(input.handle.get(), input.size).result.status,
            CodecStatus::InputChanged);
}

TEST_F(StreamCodec, SpoolHoldsTheWholeStreamUnnamedAndRewound) {
  const std::string spoolFolder = dir.file("spool");
  std::filesystem::create_directory(spoolFolder);
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", spoolFolder.c_str(), 1);

  const Bytes data = RandomBytes(3 * kChunkSize + 17, 12);
  FedPipe pipe(data);
  SpoolResult spool = SpoolToTemporaryFile(pipe.fd());
  if (saved != nullptr)
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  else
    ::unsetenv("TMPDIR");

  ASSERT_TRUE(spool.result.ok());
  EXPECT_EQ(spool.file.size, data.size());
  EXPECT_TRUE(std::filesystem::is_empty(spoolFolder)) << "the spool has a name";
  Bytes back(data.size() + 1);
  EXPECT_EQ(ReadFully(spool.file.handle.get(), back.data(), back.size()),
            static_cast<std::int64_t>(data.size()));
  back.pop_back();
  EXPECT_EQ(back, data);
}

TEST_F(StreamCodec, SpoolInAMissingFolderFails) {
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", dir.file("absent").c_str(), 1);
  FedPipe pipe(ToBytes("abc"));
  const SpoolResult spool = SpoolToTemporaryFile(pipe.fd());
  if (saved != nullptr)
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_EQ(spool.result.status, CodecStatus::OutputNotWritable);
  EXPECT_NE(spool.result.systemError, 0);
}

}  // namespace
