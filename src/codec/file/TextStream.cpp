// A file's text streamed whatever its form: its start tells plain from
// encoded, the rest goes through the payload pump (the plain form with the
// key 0, whose scramble changes nothing), and a text written piece by piece
// is encoded into a safely replaced file.
#include "TextStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "SpoolFile.h"
#include "OutputFile.h"
#include "StreamCodec.h"

namespace cfgcodec {

namespace {

// The first bytes of a text, as many as the header takes, and what they say.
struct TextStart {
  CodecResult result;
  std::array<std::uint8_t, kHeaderSize> bytes{};
  std::size_t count = 0;
  HeaderCheck check;

  std::span<const std::uint8_t> read() const { return {bytes.data(), count}; }
};

TextStart ReadStart(int fd, std::uint64_t size) {
  TextStart start;
  const std::size_t want =
      size == kReadToEnd ? kHeaderSize : static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeaderSize));
  const std::int64_t got = ReadFully(fd, start.bytes.data(), want);
  if (got < 0) {
    start.result = {CodecStatus::InputUnreadable, LastSystemError()};
    return start;
  }
  start.count = static_cast<std::size_t>(got);
  if (size != kReadToEnd && start.count < want) {
    start.result = {CodecStatus::InputChanged, 0};
    return start;
  }
  start.check = CheckHeader(start.read());
  return start;
}

std::uint64_t Remaining(std::uint64_t size, std::size_t read) {
  return size == kReadToEnd ? kReadToEnd : size - read;
}

// A plain text: its start as read, then the rest as it is.
CodecResult PassPlain(int fd, std::uint64_t size, const TextStart& start, const ChunkSink& sink) {
  if (start.count > 0) {
    if (const int error = sink(start.bytes.data(), start.count); error != 0)
      return {CodecStatus::WriteFailed, error};
  }
  return PumpPayload(fd, Remaining(size, start.count), Direction::Decode, 0, sink).result;
}

// An encoded text's payload, decoded on the way; its header is read.
CodecResult PassEncoded(int fd, std::uint64_t size, const TextStart& start, std::uint32_t key,
                        const ChunkSink& sink) {
  const PumpResult pumped = PumpPayload(fd, Remaining(size, kHeaderSize), Direction::Decode, key, sink);
  if (!pumped.result.ok()) return pumped.result;
  if (pumped.crc != start.check.storedCrc) return {CodecStatus::ChecksumMismatch, 0};
  return {};
}

}  // namespace

TextPass PassText(int fd, std::uint64_t size, std::uint32_t key, const ChunkSink& sink) {
  const TextStart start = ReadStart(fd, size);
  if (!start.result.ok()) return {start.result};
  if (start.check.status == CodecStatus::NotEncoded) return {PassPlain(fd, size, start, sink), TextForm::Plain};
  if (start.check.status != CodecStatus::Success) return {{start.check.status, 0}, TextForm::Encoded};
  return {PassEncoded(fd, size, start, key, sink), TextForm::Encoded};
}

CodecResult EmitSoundText(InputFile& input, std::uint32_t key, const ChunkSink& sink) {
  const int fd = input.handle.get();
  if (!SeekFile(fd, 0)) return {CodecStatus::InputUnreadable, LastSystemError()};
  const TextStart start = ReadStart(fd, input.size);
  if (!start.result.ok()) return start.result;
  if (start.check.status == CodecStatus::NotEncoded) return PassPlain(fd, input.size, start, sink);
  if (start.check.status != CodecStatus::Success) return {start.check.status, 0};
  return TransformFileToSink(Direction::Decode, input, key, sink);
}

CodecResult EmitSoundStreamText(Stream input, std::uint32_t key, const ChunkSink& sink) {
  const int fd = static_cast<int>(input.native());
  const TextStart start = ReadStart(fd, kReadToEnd);
  if (!start.result.ok()) return start.result;
  if (start.check.status == CodecStatus::NotEncoded) return PassPlain(fd, kReadToEnd, start, sink);
  if (start.check.status != CodecStatus::Success) return {start.check.status, 0};
  SpoolResult spool = SpoolToTemporaryFile(fd, start.read());
  if (!spool.result.ok()) return SpoolFailure(spool.result);
  return TransformFileToSink(Direction::Decode, spool.file, key, sink);
}

CodecResult TextOutputFile::Open(const char* path, TextForm form, std::uint32_t key, Durability durability) {
  if (const CodecResult r = OpenOutput(path, OutputRole::NamedOutput, durability, file_); !r.ok()) return r;
  buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
  held_ = 0;
  encoder_.reset();
  if (form == TextForm::Encoded) {
    // The checksum is known only at the end: a zero one stands in until then.
    const EncodedHeader header = BuildHeader(0);
    if (!file_.Write(header.data(), header.size())) return {CodecStatus::WriteFailed, file_.error()};
    encoder_.emplace(Direction::Encode, key);
  }
  return {};
}

int TextOutputFile::Write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t room = std::min(size, kChunkSize - held_);
    std::memcpy(buffer_.get() + held_, data, room);
    held_ += room;
    data += room;
    size -= room;
    // A full buffer is whole words (kChunkSize is a multiple of 4), so the
    // encoder's word count stays aligned; only the last piece has a tail.
    if (held_ == kChunkSize) {
      if (const int error = Drain(); error != 0) return error;
    }
  }
  return 0;
}

int TextOutputFile::Drain() {
  if (held_ == 0) return 0;
  if (encoder_) encoder_->Process(buffer_.get(), held_);
  const bool written = file_.Write(buffer_.get(), held_);
  held_ = 0;
  return written ? 0 : file_.error();
}

CodecResult TextOutputFile::Commit(FileHandle* input) {
  if (const int error = Drain(); error != 0) return {CodecStatus::WriteFailed, error};
  if (encoder_) {
    const EncodedHeader header = BuildHeader(encoder_->crc());
    if (!file_.WriteAt(header.data() + 2, 4, 2)) return {CodecStatus::WriteFailed, file_.error()};
  }
  return CommitOutput(file_, input);
}

TextOutput::TextOutput() = default;
TextOutput::TextOutput(TextOutput&&) noexcept = default;
TextOutput& TextOutput::operator=(TextOutput&&) noexcept = default;
TextOutput::~TextOutput() = default;

CodecResult TextOutput::Open(const char* path, TextForm form, std::uint32_t key, Durability durability) {
  // Memory runs out here as in the buffer it opens: std::bad_alloc, as for
  // every chunk buffer of the layer.
  if (!file_) file_ = std::make_unique<TextOutputFile>();
  return file_->Open(path, form, key, durability);
}

void TextOutput::Expect(const TargetExpectation& seen) { file_->Expect(seen); }

int TextOutput::Write(const std::uint8_t* data, std::size_t size) { return file_->Write(data, size); }

}  // namespace cfgcodec
