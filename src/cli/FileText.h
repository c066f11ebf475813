// The text of a configuration file whatever its form, streamed: an encoded
// file is decoded on the way, a plain one taken as it is, in chunks, so show,
// get and set need memory for a chunk and a line, not for the file, and no
// decoded copy is ever written to disk. edit holds the whole text and writes
// it back with WriteFileText.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Messages.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/ini/IniScan.h"
#include "cfgcodec/ini/IniEncoding.h"

namespace cfgcodec {

// Tells one reading of a text from another: its length and CRC-32.
struct TextFingerprint {
  std::uint64_t length = 0;
  std::uint32_t crc = 0;

  void Add(const std::uint8_t* data, std::size_t size);
  bool operator==(const TextFingerprint&) const = default;
};

// One pass over the text of the file at `path` ("-": `dataIn` to its end),
// handed to `sink`. A file with the signature must decode soundly, but that is
// known only at its end: act on what `sink` saw only when this returns no
// failure. `form`, when given, receives the file's form, and `seen` which
// file was read (nothing for "-"); with `seen` the file is one about to be
// written back, read as one whole version (OpenCodecInputToRewrite).
std::optional<CliFailure> ScanFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink, TextForm* form = nullptr,
                                       TargetExpectation* seen = nullptr);

// ScanFileText of a file by its name, "-" included: no stream stands for it.
std::optional<CliFailure> ScanNamedFileText(const std::string& path, std::uint32_t key, const ChunkSink& sink,
                                            TextForm* form, TargetExpectation* seen);

// A sink that feeds `scan` the text and stops the pass once the scan has met
// a line longer than kIniLongestLine, so that neither memory nor time is
// spent on the rest of a text that is refused anyway.
ChunkSink FeedingScan(IniScan& scan);

// The reason a text with a line longer than kIniLongestLine is refused:
// "line N is longer than the limit of 1048576 bytes".
std::string OverlongLineReason(std::uint64_t line);

// What a pass that fed `scan` (through FeedingScan) came to: the overlong
// line when the scan met one, for it stopped the pass; else `failure`.
std::optional<CliFailure> ScanOutcome(const std::string& path, const IniScan& scan,
                                      std::optional<CliFailure> failure);

// The text of the file at `path` ("-": `dataIn`) to `sink`, only once it is
// known sound: nothing of a damaged encoded file is handed on.
// `status`, when given, receives the codec's status of a failure.
std::optional<CliFailure> EmitFileText(const std::string& path, Stream dataIn, std::uint32_t key,
                                       const ChunkSink& sink, CodecStatus* status = nullptr);

// A change to a text: bytes [begin, end) replaced by `insert`.
struct TextChange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::string insert;
};

// Hands a text on to `sink` with `changes` made one after another, each at
// its place in the text the ones before it left: several settings made in
// order, streamed in one pass. Pieces may cut the text anywhere. `changes`
// must outlive it.
class ChangedText {
 public:
  ChangedText(const std::vector<TextChange>& changes, ChunkSink sink);

  // The next piece of the original text; 0 or the sink's error.
  int Write(const std::uint8_t* data, std::size_t size);
  // The end of the original text: insertions at its end are handed on now.
  int Finish();

 private:
  struct Stage {
    const TextChange* change;
    std::uint64_t position = 0;
    bool inserted = false;
  };
  int WriteAt(std::size_t stage, const std::uint8_t* data, std::size_t size);
  int Insert(std::size_t stage);

  std::vector<Stage> stages_;
  ChunkSink sink_;
};

// Replaces the file at `path` by its text with `changes` made (as
// ChangedText makes them, in the text decoded as `reading` says, which is
// encoded so again), in `form`,
// safely, streaming it through a temporary file. A change that would leave a
// line longer than kIniLongestLine, which no reading would then take, fails
// and writes nothing. The file must still be the
// one scanned (`seen`, its text `scanned`, of form `form`) until the new one
// is in place: one that changed since is left as it is, the failure says so
// and `changedMeanwhile` is set; so is one whose new text cannot be written.
std::optional<CliFailure> ChangeFileText(const std::string& path, std::uint32_t key, Durability durability,
                                         TextForm form, const IniReading& reading,
                                         const std::vector<TextChange>& changes,
                                         const TextFingerprint& scanned,
                                         const TargetExpectation& seen, bool& changedMeanwhile);

// Replaces the file at `path` with `text` in the form given (encoded with
// `key`), safely: a failure leaves the file as it was. With `seen`, only if
// the file is still the one that was read; otherwise the failure says so and
// `changedMeanwhile`, when given, is set.
std::optional<CliFailure> WriteFileText(const std::string& path, const std::vector<std::uint8_t>& text,
                                        TextForm form, std::uint32_t key, Durability durability,
                                        const TargetExpectation* seen = nullptr, bool* changedMeanwhile = nullptr);

}  // namespace cfgcodec
