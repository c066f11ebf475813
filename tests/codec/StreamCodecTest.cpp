// The codec's stream paths: two-pass encode and verify-then-decode of a file
// to a sink, one-pass stream to file, header reading, whole-file
// verification and the spool that makes a stream readable twice.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "SpoolFile.h"
#include "StreamFixture.h"
#include "EncodedHeader.h"
#include "cfgcodec/platform/TemporaryFiles.h"

using namespace cfgcodec;
using namespace cfgcodec_test;

namespace {

// Sizes around the word tail and across read chunks.
const std::size_t kSizes[] = {0, 1, 3, 4, 7, kChunkSize - 1, kChunkSize, 2 * kChunkSize + 5};

TEST_F(StreamCodec, FileToSinkMatchesTheLibraryBothWays) {
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    // The contents depend on the size alone, so a failing size fails again with the same bytes.
    const Bytes plain = RandomBytes(size, static_cast<std::uint32_t>(size));
    const Bytes encoded = LibraryEncode(plain);

    // LibraryEncode writes to the fixture's own two paths, so the inputs opened here use other
    // names.
    InputFile plainInput = Open(dir.file("p2"), plain);
    Collected encodedOut;
    EXPECT_TRUE(TransformFileToSink(Direction::Encode, plainInput, kStreamKey, encodedOut.sink()).ok());
    EXPECT_EQ(encodedOut.bytes, encoded);

    // Decoding starts from the library's bytes, not from the sink's output, so an error in
    // encoding cannot cancel out a matching one in decoding.
    InputFile encodedInput = Open(dir.file("e2"), encoded);
    Collected plainOut;
    EXPECT_TRUE(TransformFileToSink(Direction::Decode, encodedInput, kStreamKey, plainOut.sink()).ok());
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
      // The block ends the pipe before the output is read: its destructor closes the read end and
      // joins the writer thread.
      FedPipe pipe(plain);
      ASSERT_TRUE(TransformDescriptorToFile(Direction::Encode, pipe.fd(), out.c_str(), kStreamKey).ok());
    }
    EXPECT_EQ(ReadBytes(out), encoded);
    {
      FedPipe pipe(encoded);
      // Writes over the encoded output of the step before, so replacing an existing file is
      // covered as well.
      ASSERT_TRUE(TransformDescriptorToFile(Direction::Decode, pipe.fd(), out.c_str(), kStreamKey).ok());
    }
    EXPECT_EQ(ReadBytes(out), plain);
  }
}

// Whatever is wrong, the plain bytes of an unsound file never reach the sink.
TEST_F(StreamCodec, DecodeToSinkEmitsNothingOfAnUnsoundFile) {
  Bytes tampered = LibraryEncode(RandomBytes(2 * kChunkSize + 9, 4));
  // The last byte is the hardest place for a decoder: one that emitted chunks while still checking
  // would already have handed out the earlier ones. Flipping a single bit is sure to change the
  // byte.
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
    EXPECT_EQ(TransformFileToSink(Direction::Decode, input, kStreamKey, out.sink()).status, c.status);
    // Counting calls is stricter than looking at the bytes, as it also catches a call with an
    // empty chunk.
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
      // Opening for both reading and writing keeps the content; output mode alone would truncate
      // the file that the codec has just measured.
      std::fstream writer(path, std::ios::in | std::ios::out | std::ios::binary);
      ASSERT_TRUE(writer.is_open());
      // Measured before the change, so size - 1 is the last original byte and size is the first
      // position past the end.
      const auto size = static_cast<std::streamoff>(input.size);
      bool changed = false;
      // The sink's first call comes after the first pass (the header of an
      // encode, the first plain chunk of a decode); the change lands in the
      // last chunk, which the second pass has yet to read.
      const ChunkSink sink = [&](const std::uint8_t*, std::size_t) {
        // The sink may be called several times, but the change must happen once: a second XOR with
        // 0xFF would restore the byte, as in 0x12, 0xED, 0x12.
        if (!changed) {
          changed = true;
          char byte = 0;
          EXPECT_TRUE(writer.seekg(size - 1).read(&byte, 1));
          byte = static_cast<char>(byte ^ 0xFF);
          // Writing at size appends one byte and leaves the measured ones intact; writing at size
          // - 1 alters the content at equal length. The flush gets the byte out of the stream's
          // buffer before the second pass reads there.
          EXPECT_TRUE(writer.seekp(grow ? size : size - 1).write(&byte, 1).flush());
        }
        // Zero reports success, so the codec carries on into its second pass.
        return 0;
      };
      const CodecResult r = TransformFileToSink(encoding ? Direction::Encode : Direction::Decode,
                                                input, kStreamKey, sink);
      // A decode has already matched the checksum in its first pass, so a difference now is
      // reported as a changed input, not as a checksum mismatch.
      EXPECT_EQ(r.status, CodecStatus::InputChanged);
    }
  }
}

TEST_F(StreamCodec, AFailingSinkReportsItsError) {
  InputFile input = Open(plainPath, RandomBytes(100, 8));
  // A sink reports failure by returning a nonzero error number, which must arrive unchanged in
  // systemError.
  const ChunkSink full = [](const std::uint8_t*, std::size_t) { return ENOSPC; };
  const CodecResult r = TransformFileToSink(Direction::Encode, input, kStreamKey, full);
  EXPECT_EQ(r.status, CodecStatus::WriteFailed);
  EXPECT_EQ(r.systemError, ENOSPC);
}

TEST_F(StreamCodec, UnsoundStreamLeavesTheOutputAsItWas) {
  Bytes tampered = LibraryEncode(RandomBytes(2 * kChunkSize + 3, 9));
  // Damages the second payload byte, right behind the header. The checksum can be judged only once
  // the stream has ended, long after this byte was read.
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
    // Restored for each case, so that no case depends on what the one before left behind.
    WriteBytes(out, old);
    // A decode may reject the stream after a few bytes; the pipe's destructor then closes the read
    // end so that the writer thread can finish.
    FedPipe pipe(c.stream);
    EXPECT_EQ(TransformDescriptorToFile(Direction::Decode, pipe.fd(), out.c_str(), kStreamKey).status, c.status);
    EXPECT_EQ(ReadBytes(out), old);
  }
  // "encoded" and "plain" come from LibraryEncode. Any further name would be a temporary file left
  // over from a rejected decode.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"encoded", "out", "plain"}));

  FedPipe pipe(ToBytes("x"));
  // The folder "no" is never created, so the output cannot be opened even though the input is
  // fine.
  const CodecResult missing = TransformDescriptorToFile(Direction::Encode, pipe.fd(), dir.file("no/out").c_str(), kStreamKey);
  EXPECT_EQ(missing.status, CodecStatus::OutputNotWritable);
  EXPECT_EQ(missing.systemError, kMissingFolderError);
}

TEST_F(StreamCodec, VerifyTellsSoundFromDamagedOnFilesAndStreams) {
  const Bytes sound = LibraryEncode(RandomBytes(kChunkSize + 2, 10));
  Bytes damagedChecksum = sound;
  // The header is two signature bytes followed by four checksum bytes, so index 5 is the last byte
  // of the stored checksum. The payload stays intact and the mismatch comes from the header alone.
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
    // A file is verified against its measured size, whereas a pipe has no known length and is read
    // to its end. Both must reach the same verdict.
    EXPECT_EQ(VerifyEncoded(input.handle.get(), input.size).status, c.status);
    FedPipe pipe(c.file);
    EXPECT_EQ(VerifyEncoded(pipe.fd(), kReadToEnd).status, c.status);
  }
}

TEST_F(StreamCodec, HeaderOfAFileShorterThanMeasuredIsAChange) {
  const std::string path = dir.file("shrinks");
  InputFile input = Open(path, LibraryEncode(RandomBytes(10, 1)));
  // The input was measured at 16 bytes, 6 of header and 10 of payload, and now holds 3. Since the
  // measured size promised a full header, the short read means a change and not a truncated
  // header.
  std::filesystem::resize_file(path, 3);
  EXPECT_EQ(ReadEncodedHeader(input.handle.get(), input.size).result.status,
            CodecStatus::InputChanged);
}

// The file layer's temporary folder for a scope, handed down as a program
// hands down its $TMPDIR.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const std::string& folder)
      : earlier_(platform::ChosenTemporaryFolder().value_or("")) {
    platform::UseTemporaryFolder(folder);
  }
  ~ScopedTemporaryFolder() { platform::UseTemporaryFolder(earlier_); }
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

 private:
  std::string earlier_;
};

TEST_F(StreamCodec, SpoolHoldsTheWholeStreamUnnamedAndRewound) {
  const std::string spoolFolder = dir.file("spool");
  std::filesystem::create_directory(spoolFolder);
  const Bytes data = RandomBytes(3 * kChunkSize + 17, 12);
  SpoolResult spool;
  {
    const ScopedTemporaryFolder temporary(spoolFolder);
    FedPipe pipe(data);
    spool = SpoolToTemporaryFile(pipe.fd());
  }
  ASSERT_TRUE(spool.result.ok());
  EXPECT_EQ(spool.file.size, data.size());
  if (kTemporaryFilesAreUnnamed) {
    EXPECT_TRUE(std::filesystem::is_empty(spoolFolder)) << "the spool has a name";
  }
  Bytes back(data.size() + 1);
  EXPECT_EQ(ReadFully(spool.file.handle.get(), back.data(), back.size()),
            static_cast<std::int64_t>(data.size()));
  back.pop_back();
  EXPECT_EQ(back, data);
  // Where it has a name, the system removes it with its last handle.
  spool.file.handle.close();
  EXPECT_TRUE(std::filesystem::is_empty(spoolFolder)) << EntriesText(FolderEntries(spoolFolder));
}

TEST_F(StreamCodec, SpoolInAMissingFolderFails) {
  SpoolResult spool;
  {
    const ScopedTemporaryFolder temporary(dir.file("absent"));
    FedPipe pipe(ToBytes("abc"));
    spool = SpoolToTemporaryFile(pipe.fd());
  }
  EXPECT_EQ(spool.result.status, CodecStatus::OutputNotWritable);
  EXPECT_NE(spool.result.systemError, 0);
}

}  // namespace
