// A file's text read as INI text: decoded from its encoding (UTF-16 by its
// mark, UTF-8, or the ANSI code page when it is not UTF-8) on the way to the
// INI reader, as get, diff, set and unset read it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "FileText.h"
#include "cfgcodec/ini/IniEncoding.h"
#include "cfgcodec/ini/IniScan.h"

namespace cfgcodec {

// The single-byte code page `number` for files that are not UTF-8 (1252 is
// built in, others come from the system); nullopt, with `problem` saying
// why, for one the system lacks or that is not single-byte.
std::optional<IniCodePage> CodePageNumbered(unsigned number, std::string& problem);

// Feeds the scan `start` gives the decoded text of `path` ("-": `dataIn`).
// A file without a UTF-16 mark that turns out not to be UTF-8 is read once
// more, in `codePage` (when given), through a fresh scan from `start`;
// standard input, which cannot be read twice, stays as its bytes are.
// `reading`, when given, receives how the text was read. Text that is not
// sound in its encoding is a failure, and so is a line longer than
// kIniLongestLine, where the reading stops, and a text holding conflict
// markers (`conflict`, when given, is then set).
std::optional<CliFailure> ScanIniText(const std::string& path, Stream dataIn, std::uint32_t key,
                                      const IniCodePage* codePage, const std::function<IniScan&()>& start,
                                      IniReading* reading = nullptr, bool* conflict = nullptr);

// A chunk sink that decodes the text it is handed with `decoder` and passes
// its UTF-8 on to `out`, which returns 0 or a value that stops the pass (as
// a ChunkSink does); so do operator() and Finish().
class DecodingSink {
 public:
  DecodingSink(IniDecoder& decoder, std::function<int(std::string_view)> out)
      : decoder_(decoder), out_(std::move(out)) {}
  int operator()(const std::uint8_t* data, std::size_t size);
  int Finish();

 private:
  IniDecoder& decoder_;
  std::function<int(std::string_view)> out_;
  std::string buffer_;
};

}  // namespace cfgcodec
