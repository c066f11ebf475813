// Streaming a file's text whatever its form, changing it through a temporary
// file, and writing a whole text back in a form.
#include "FileText.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

namespace {

CliFailure InputFailure(const std::string& path, const CodecResult& result) {
  return {InputDisplayName(path), DescribeCodecResult(result)};
}

// What a sink returns to stop a pass at an overlong line; the pass's result
// then says "write failed", which the caller replaces by the line's reason.
constexpr int kStopAtOverlongLine = -1;

}  // namespace

ChangedText::ChangedText(const std::vector<TextChange>& changes, ChunkSink sink) : sink_(std::move(sink)) {
  stages_.reserve(changes.size());
  for (const TextChange& change : changes) stages_.push_back({&change});
}

int ChangedText::Write(const std::uint8_t* data, std::size_t size) { return WriteAt(0, data, size); }

int ChangedText::Finish() {
  // In order: what one stage inserts at the end passes through the later ones.
  for (std::size_t stage = 0; stage < stages_.size(); ++stage)
    if (const int error = Insert(stage); error != 0) return error;
  return 0;
}

// Stage `stage` gets the text as the stages before it left it: the bytes
// before its change, its insertion, then the bytes from the change's end on.
int ChangedText::WriteAt(std::size_t stage, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (stage == stages_.size()) return sink_(data, size);
  Stage& at = stages_[stage];
  const TextChange& change = *at.change;
  const std::uint64_t begin = at.position;
  const std::uint64_t end = at.position + size;
  at.position = end;
  if (begin < change.begin) {
    const auto before = static_cast<std::size_t>(std::min(end, change.begin) - begin);
    if (const int error = WriteAt(stage + 1, data, before); error != 0) return error;
  }
  if (end >= change.begin) {
    if (const int error = Insert(stage); error != 0) return error;
  }
  if (end > change.end) {
    const std::uint64_t from = std::max(begin, change.end);
    return WriteAt(stage + 1, data + (from - begin), static_cast<std::size_t>(end - from));
  }
  return 0;
}

int ChangedText::Insert(std::size_t stage) {
  Stage& at = stages_[stage];
  if (at.inserted) return 0;
  at.inserted = true;
  const std::string& insert = at.change->insert;
  return WriteAt(stage + 1, reinterpret_cast<const std::uint8_t*>(insert.data()), insert.size());
}

void TextFingerprint::Add(const std::uint8_t* data, std::size_t size) {
  crc = Crc32Update(crc, data, size);
  length += size;
}

std::optional<CliFailure> ScanNamedFileText(const std::string& path, std::uint32_t key, const ChunkSink& sink,
                                            TextForm* form, TargetExpectation* seen) {
  OpenedInput input;
  // A file read to be written back is read as one whole version.
  const CodecResult opened =
      seen != nullptr ? input.OpenToRewrite(path.c_str(), seen->identity) : input.Open(path.c_str());
  if (!opened.ok()) return InputFailure(path, opened);
  if (seen != nullptr) seen->present = true;
  const TextPass pass = PassText(input, key, sink);
  if (!pass.result.ok()) return InputFailure(path, pass.result);
  if (form != nullptr) *form = pass.form;
  return std::nullopt;
}

std::optional<CliFailure> ScanFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink, TextForm* form, TargetExpectation* seen) {
  if (path != "-") return ScanNamedFileText(path, key, sink, form, seen);
  const TextPass pass = PassText(dataIn, key, sink);
  if (!pass.result.ok()) return InputFailure(path, pass.result);
  if (form != nullptr) *form = pass.form;
  return std::nullopt;
}

ChunkSink FeedingScan(IniScan& scan) {
  return [&scan](const std::uint8_t* data, std::size_t size) {
    scan.Feed({reinterpret_cast<const char*>(data), size});
    return scan.overlongLine() ? kStopAtOverlongLine : 0;
  };
}

std::string OverlongLineReason(std::uint64_t line) {
  return "line " + std::to_string(line) + " is longer than the limit of " + std::to_string(kIniLongestLine) +
         " bytes";
}

std::optional<CliFailure> ScanOutcome(const std::string& path, const IniScan& scan,
                                      std::optional<CliFailure> failure) {
  if (const std::optional<std::uint64_t> line = scan.overlongLine())
    return CliFailure{InputDisplayName(path), OverlongLineReason(*line)};
  return failure;
}

std::optional<CliFailure> EmitFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink, CodecStatus* status) {
  CodecResult emitted;
  if (path == "-") {
    emitted = EmitSoundStreamText(dataIn, key, sink);
  } else {
    OpenedInput input;
    emitted = input.Open(path.c_str());
    if (emitted.ok()) emitted = EmitSoundText(input, key, sink);
  }
  if (status != nullptr) *status = emitted.status;
  if (!emitted.ok()) return InputFailure(path, emitted);
  return std::nullopt;
}

std::optional<CliFailure> ChangeFileText(const std::string& path, std::uint32_t key, Durability durability,
                                         TextForm form, const IniReading& reading,
                                         const std::vector<TextChange>& changes,
                                         const TextFingerprint& scanned,
                                         const TargetExpectation& seen, bool& changedMeanwhile) {
  changedMeanwhile = false;
  OpenedInput input;
  platform::FileIdentity openedAs;  // the commit checks `seen`; this read needs only the wait
  if (const CodecResult opened = input.OpenToRewrite(path.c_str(), openedAs); !opened.ok())
    return InputFailure(path, opened);
  TextOutput output;
  if (const CodecResult opened = output.Open(path.c_str(), form, key, durability); !opened.ok())
    return CliFailure{OutputDisplayName(path), DescribeCodecResult(opened)};
  // Whatever lands between the scan and the new file's commit (another set,
  // an edit, an encode) is not overwritten: the commit checks, under the
  // file's lock, that it is still the file scanned.
  output.Expect(seen);

  // The new text's lines are measured as they are written: a value that
  // makes its line too long would give a file no reading takes. The changes
  // are made in the text as the INI reader saw it: a text in another
  // encoding than UTF-8 is decoded on the way in and encoded back on the way
  // out (exactly, as every byte of it decoded soundly).
  IniLineLengthScan written;
  const auto overlong = [&] {
    return CliFailure{InputDisplayName(path), "the change would make line " + std::to_string(*written.overlongLine()) +
                                                  " longer than the limit of " + std::to_string(kIniLongestLine) +
                                                  " bytes"};
  };
  IniEncoder encoder(reading);
  std::string encoded;
  ChangedText changed(changes, [&](const std::uint8_t* data, std::size_t size) {
    written.Feed({reinterpret_cast<const char*>(data), size});
    if (written.overlongLine()) return kStopAtOverlongLine;
    if (encoder.passesThrough()) return output.Write(data, size);
    encoded.clear();
    if (!encoder.Feed({reinterpret_cast<const char*>(data), size}, encoded)) return EILSEQ;
    return output.Write(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size());
  });
  IniDecoder decoder(reading.encoding == IniEncoding::CodePage ? reading.codePage : nullptr);
  std::string decoded;
  TextFingerprint read;
  const TextPass pass = PassText(input, key, [&](const std::uint8_t* data, std::size_t size) {
    read.Add(data, size);
    if (encoder.passesThrough()) return changed.Write(data, size);
    const std::string_view utf8 = decoder.Feed({reinterpret_cast<const char*>(data), size}, decoded);
    return changed.Write(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
  });
  if (!encoder.passesThrough() && pass.result.ok()) {
    const std::string_view rest = decoder.Finish(decoded);
    if (const int error = changed.Write(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()); error != 0) {
      if (written.overlongLine()) return overlong();
      return CliFailure{OutputDisplayName(path), DescribeCodecResult({CodecStatus::WriteFailed, error})};
    }
  }
  if (written.overlongLine()) return overlong();
  if (!pass.result.ok()) return InputFailure(path, pass.result);
  // The change was found in the text scanned before; in any other text it
  // would land in the wrong place.
  if (pass.form != form || read != scanned) {
    changedMeanwhile = true;
    return InputFailure(path, {CodecStatus::InputChanged, 0});
  }
  if (const int error = changed.Finish(); error != 0) {
    if (written.overlongLine()) return overlong();
    return CliFailure{OutputDisplayName(path), DescribeCodecResult({CodecStatus::WriteFailed, error})};
  }
  if (!encoder.Finish())
    return CliFailure{OutputDisplayName(path), DescribeCodecResult({CodecStatus::WriteFailed, EILSEQ})};
  if (const CodecResult committed = CommitText(output, input); !committed.ok()) {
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
