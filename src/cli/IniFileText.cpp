// A file's text decoded for the INI reader, and read again in the code page
// when it is not UTF-8.
#include "IniFileText.h"

#include <set>
#include <utility>

#include "ConflictGuard.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

std::optional<IniCodePage> CodePageNumbered(unsigned number, std::string& problem) {
  if (number == 1252) return Windows1252();
  const std::string name = "code page " + std::to_string(number);
  const std::optional<std::array<char32_t, 256>> characters = platform::SingleByteCodePage(number);
  if (!characters) {
    problem = name + " is not a single-byte code page this system knows";
    return std::nullopt;
  }
  // Each byte must stand for its own character of the basic plane, so that
  // a text read in it is written back byte for byte.
  std::set<char32_t> seen;
  for (const char32_t character : *characters) {
    if ((character >= 0xD800 && character < 0xE000) || character > 0xFFFF || !seen.insert(character).second) {
      problem = name + " cannot be read and written back byte for byte";
      return std::nullopt;
    }
  }
  return IniCodePage{name, *characters};
}

int DecodingSink::operator()(const std::uint8_t* data, std::size_t size) {
  const std::string_view utf8 = decoder_.Feed({reinterpret_cast<const char*>(data), size}, buffer_);
  return utf8.empty() ? 0 : out_(utf8);
}

int DecodingSink::Finish() {
  const std::string_view utf8 = decoder_.Finish(buffer_);
  return utf8.empty() ? 0 : out_(utf8);
}

std::optional<CliFailure> ScanIniText(const std::string& path, Stream dataIn, std::uint32_t key,
                                      const IniCodePage* codePage, const std::function<IniScan&()>& start,
                                      IniReading* reading, bool* conflict) {
  const IniCodePage* readIn = nullptr;
  for (;;) {
    IniScan& scan = start();
    IniDecoder decoder(readIn);
    ConflictMarkerWatch watch;
    const ChunkSink feed = WatchingConflicts(watch, FeedingScan(scan));
    DecodingSink sink(decoder, [&feed](std::string_view utf8) {
      return feed(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
    });
    auto failure = ScanFileText(path, dataIn, key, std::ref(sink));
    if (!failure) sink.Finish();  // a line found too long here shows in `scan`
    scan.Finish();
    watch.Finish();
    if (auto refused = ScanOutcome(path, scan, std::move(failure))) return refused;
    if (decoder.fault()) return CliFailure{InputDisplayName(path), *decoder.fault()};
    const IniReading settled = decoder.Settled(codePage);
    if (settled == decoder.reading() || path == "-") {
      if (watch.found()) {
        if (conflict != nullptr) *conflict = true;
        return ConflictFailure(path);
      }
      if (reading != nullptr) *reading = decoder.reading();
      return std::nullopt;
    }
    readIn = settled.codePage;
  }
}

}  // namespace cfgcodec
