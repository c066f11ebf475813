// Streaming a file's text whatever its form, changing it through a temporary
// file, and writing a whole text back in a form.
#include "FileText.h"

#include <algorithm>

#include "cfgcodec/file/StreamCodec.h"

namespace cfgcodec {

namespace {

CliFailure InputFailure(const std::string& path, const CodecResult& result) {
  return {InputDisplayName(path), DescribeCodecResult(result)};
}

// Hands a text on with one change made: the bytes before `change.begin`, the
// insertion, then the bytes from `change.end` on. Pieces may cut anywhere.
class ChangedText {
 public:
  ChangedText(const TextChange& change, TextOutput& output) : change_(change), output_(output) {}

  int Write(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t begin = position_;
    const std::uint64_t end = position_ + size;
    position_ = end;
    if (begin < change_.begin) {
      const auto before = static_cast<std::size_t>(std::min(end, change_.begin) - begin);
      if (const int error = output_.Write(data, before); error != 0) return error;
    }
    if (end >= change_.begin) {
      if (const int error = Insert(); error != 0) return error;
    }
    if (end > change_.end) {
      const std::uint64_t from = std::max(begin, change_.end);
      if (const int error = output_.Write(data + (from - begin), static_cast<std::size_t>(end - from)); error != 0)
        return error;
    }
    return 0;
  }

  // The insertion, where the text ended before it (an empty text, an append).
  int Finish() { return Insert(); }

 private:
  int Insert() {
    if (inserted_) return 0;
    inserted_ = true;
    return output_.Write(reinterpret_cast<const std::uint8_t*>(change_.insert.data()), change_.insert.size());
  }

  const TextChange& change_;
  TextOutput& output_;
  std::uint64_t position_ = 0;
  bool inserted_ = false;
};

}  // namespace

void TextFingerprint::Add(const std::uint8_t* data, std::size_t size) {
  crc = Crc32Update(crc, data, size);
  length += size;
}

std::optional<CliFailure> ScanFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink, TextForm* form, TargetExpectation* seen) {
  TextPass pass;
  if (path == "-") {
    pass = PassText(static_cast<int>(dataIn.native()), kReadToEnd, key, sink);
  } else {
    InputFile input;
    if (const CodecResult opened = OpenCodecInput(path.c_str(), input); !opened.ok())
      return InputFailure(path, opened);
    if (seen != nullptr) {
      seen->present = platform::IdentityOf(input.handle.get(), seen->identity);
      if (!seen->present) return InputFailure(path, {CodecStatus::InputUnreadable, LastSystemError()});
    }
    pass = PassText(input.handle.get(), input.size, key, sink);
  }
  if (!pass.result.ok()) return InputFailure(path, pass.result);
  if (form != nullptr) *form = pass.form;
  return std::nullopt;
}

std::optional<CliFailure> EmitFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink) {
  CodecResult emitted;
  if (path == "-") {
    emitted = EmitSoundStreamText(dataIn, key, sink);
  } else {
    InputFile input;
    emitted = OpenCodecInput(path.c_str(), input);
    if (emitted.ok()) emitted = EmitSoundText(input, key, sink);
  }
  if (!emitted.ok()) return InputFailure(path, emitted);
  return std::nullopt;
}

std::optional<CliFailure> ChangeFileText(const std::string& path, std::uint32_t key, Durability durability,
                                         TextForm form, const TextChange& change, const TextFingerprint& scanned,
                                         const TargetExpectation& seen, bool& changedMeanwhile) {
  changedMeanwhile = false;
  InputFile input;
  if (const CodecResult opened = OpenCodecInput(path.c_str(), input); !opened.ok())
    return InputFailure(path, opened);
  TextOutput output;
  if (const CodecResult opened = output.Open(path.c_str(), form, key, durability); !opened.ok())
    return CliFailure{OutputDisplayName(path), DescribeCodecResult(opened)};
  // Whatever lands between the scan and the new file's commit (another set,
  // an edit, an encode) is not overwritten: the commit checks, under the
  // file's lock, that it is still the file scanned.
  output.Expect(seen);

  ChangedText changed(change, output);
  TextFingerprint read;
  const TextPass pass = PassText(input.handle.get(), input.size, key, [&](const std::uint8_t* data, std::size_t size) {
    read.Add(data, size);
    return changed.Write(data, size);
  });
  if (!pass.result.ok()) return InputFailure(path, pass.result);
  // The change was found in the text scanned before; in any other text it
  // would land in the wrong place.
  if (pass.form != form || read != scanned) {
    changedMeanwhile = true;
    return InputFailure(path, {CodecStatus::InputChanged, 0});
  }
  if (const int error = changed.Finish(); error != 0)
    return CliFailure{OutputDisplayName(path), DescribeCodecResult({CodecStatus::WriteFailed, error})};
  if (const CodecResult committed = output.Commit(&input.handle); !committed.ok()) {
    changedMeanwhile = committed.status == CodecStatus::OutputChanged;
    return CliFailure{OutputDisplayName(path), DescribeCodecResult(committed)};
  }
  return std::nullopt;
}

std::optional<CliFailure> WriteFileText(const std::string& path, const std::vector<std::uint8_t>& text,
                                        TextForm form, std::uint32_t key, Durability durability,
                                        const TargetExpectation* seen, bool* changedMeanwhile) {
  const CodecResult written =
      form == TextForm::Encoded ? WriteWholeFile(path.c_str(), EncodeBytes(text, key), durability, seen)
                                : WriteWholeFile(path.c_str(), text, durability, seen);
  if (changedMeanwhile != nullptr) *changedMeanwhile = written.status == CodecStatus::OutputChanged;
  if (!written.ok()) return CliFailure{OutputDisplayName(path), DescribeCodecResult(written)};
  return std::nullopt;
}

}  // namespace cfgcodec
