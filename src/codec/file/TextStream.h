// A configuration file's plain text as a stream of chunks whatever its form,
// and a safely replaced file written from such a stream in a chosen form.
// Reading settings, showing a file's text and changing one value work through
// these in fixed memory, however large the file: the text passes through the
// payload pump's chunks and is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "cfgcodec/file/ConfigCodec.h"
#include "FileIo.h"
#include "PayloadPump.h"
#include "ReplacingFile.h"
#include "cfgcodec/file/Operations.h"

namespace cfgcodec {

// One pass over the text of `fd` from its current position, `size` bytes
// (kReadToEnd: a stream, to its end): decoded with `key` when it starts with
// the signature, as it is otherwise, handed to `sink` chunk by chunk. An
// encoded file's checksum is known only at its end, so `sink` sees the text
// before it is proven: what it did counts only when the result is ok
// (HeaderTruncated, ChecksumMismatch, InputChanged and read errors otherwise).
TextPass PassText(int fd, std::uint64_t size, std::uint32_t key, const ChunkSink& sink);

// The text of `input` (from its start) to `sink` only once it is known sound:
// a plain file in one pass, an encoded one after a first pass has proven its
// checksum (TransformFileToSink), so nothing of a damaged file reaches `sink`.
CodecResult EmitSoundText(InputFile& input, std::uint32_t key, const ChunkSink& sink);

// EmitSoundStreamText (Operations.h) spools an encoded stream as
// TransformStreamToStream does.

// A file replaced safely (ReplacingFile.h) by text written piece by piece, in
// `form`: encoded on the way, its header's checksum filled in at the end.
// Destroying it before Commit() leaves the file as it was. The face's
// TextOutput holds one.
class TextOutputFile {
 public:
  TextOutputFile() = default;
  TextOutputFile(const TextOutputFile&) = delete;
  TextOutputFile& operator=(const TextOutputFile&) = delete;

  // Errors as OpenOutput's (OutputFile.h); an existing file keeps its owner,
  // mode and the rest when it is replaced.
  CodecResult Open(const char* path, TextForm form, std::uint32_t key, Durability durability);
  // The commit replaces the file only if it is still what `seen` says (see
  // ReplacingFile::Expect). After Open.
  void Expect(const TargetExpectation& seen) { file_.Expect(seen); }
  // The next piece of the text: 0, or the system's error code (a ChunkSink).
  int Write(const std::uint8_t* data, std::size_t size);
  // Writes what is held, completes the header and puts the file in place.
  // `input`, when given, is the file read for it, closed first (see
  // CommitOutput).
  CodecResult Commit(FileHandle* input);

 private:
  int Drain();

  ReplacingFile file_;
  std::optional<PayloadTransform> encoder_;  // for an encoded output
  std::unique_ptr<std::uint8_t[]> buffer_;   // kChunkSize: whole words go to the encoder
  std::size_t held_ = 0;
};

}  // namespace cfgcodec
