// A file's text decoded for the INI reader, and read again in the code page
// when it is not UTF-8.
#include "IniFileText.h"

#include <utility>

namespace cfgcodec {

const IniCodePage* SystemCodePage() { return nullptr; }

int DecodingSink::operator()(const std::uint8_t* data, std::size_t size) {
  const std::string_view utf8 = decoder_.Feed({reinterpret_cast<const char*>(data), size}, buffer_);
  if (!utf8.empty()) out_(utf8);
  return 0;
}

void DecodingSink::Finish() {
  const std::string_view utf8 = decoder_.Finish(buffer_);
  if (!utf8.empty()) out_(utf8);
}

std::optional<CliFailure> ScanIniText(const std::string& path, Stream dataIn, std::uint32_t key,
                                      const IniCodePage* codePage, const std::function<IniScan&()>& start,
                                      IniReading* reading) {
  const IniCodePage* readIn = nullptr;
  for (;;) {
    IniScan& scan = start();
    IniDecoder decoder(readIn);
    DecodingSink sink(decoder, [&scan](std::string_view utf8) { scan.Feed(utf8); });
    const auto failure = ScanFileText(path, dataIn, key, std::ref(sink));
    sink.Finish();
    scan.Finish();
    if (failure) return failure;
    if (decoder.fault()) return CliFailure{InputDisplayName(path), *decoder.fault()};
    const IniReading settled = decoder.Settled(codePage);
    if (settled == decoder.reading() || path == "-") {
      if (reading != nullptr) *reading = decoder.reading();
      return std::nullopt;
    }
    readIn = settled.codePage;
  }
}

}  // namespace cfgcodec
