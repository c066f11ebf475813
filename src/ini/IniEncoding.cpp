// A text's encoding decided from its first bytes and its well-formedness,
// and the text turned to UTF-8 and back, piece by piece. The UTF-8 and
// UTF-16 conversions are the platform layer's; only the cutting of pieces
// and the code pages' tables are here.
#include "cfgcodec/ini/IniEncoding.h"

#include <algorithm>
#include <cstring>

#include "cfgcodec/platform/Text.h"

namespace cfgcodec {

namespace {

// Windows-1252's bytes 80 to 9F; every other byte stands for the code point
// of its own number.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Indexes 0x80 to 0x9F go through the table above: 0x80 takes its entry 0 and becomes U+20AC, 0x9F
// takes entry 31 and becomes U+0178, while 0xE9 stays U+00E9.
IniCodePage MakeWindows1252() {
  IniCodePage page;
  page.name = "Windows-1252";
  for (std::size_t byte = 0; byte < page.characters.size(); ++byte)
    page.characters[byte] = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : static_cast<char32_t>(byte);
  return page;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// The byte of `page` for `codePoint`, or nullopt.
std::optional<unsigned char> CodePageByte(const IniCodePage& page, char32_t codePoint) {
  // The shortcut asks the page itself, so a page that gives an ASCII byte another meaning still
  // gets the search below. There the lowest byte wins if two stand for the same character.
  if (codePoint < 0x80 && page.characters[codePoint] == codePoint) return static_cast<unsigned char>(codePoint);
  for (std::size_t byte = 0; byte < page.characters.size(); ++byte)
    if (page.characters[byte] == codePoint) return static_cast<unsigned char>(byte);
  return std::nullopt;
}

// How many bytes at the end of `utf8` start a character it does not finish.
std::size_t CutCharacter(std::string_view utf8) {
  // A character has at most four bytes, so an unfinished one has at most three of them here.
  const std::size_t look = std::min<std::size_t>(utf8.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(utf8[utf8.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // With E2 82 at the end, E2 is met at back = 2 and needs 3 bytes, so 2 are cut. With E2 82 AC
    // it is met at back = 3 and nothing is cut.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

const IniCodePage& Windows1252() {
  // Built on the first call and kept until the program ends, so a reading may hold a pointer to
  // it.
  static const IniCodePage page = MakeWindows1252();
  return page;
}

std::string DescribeReading(const IniReading& reading) {
  switch (reading.encoding) {
    case IniEncoding::Utf16Le: return "UTF-16LE";
    case IniEncoding::Utf16Be: return "UTF-16BE";
    case IniEncoding::CodePage: return reading.codePage != nullptr ? reading.codePage->name : "a code page";
    case IniEncoding::Utf8: break;
  }
  return "UTF-8";
}

// The view returned points into `bytes` or into `buffer`, depending on the mode. Use it up before
// the next call, which clears `buffer`.
std::string_view IniDecoder::Feed(std::string_view bytes, std::string& buffer) {
  buffer.clear();
  if (!decided_) {
    // A first piece of two bytes or more is decided in place. The mark is only looked at, not
    // removed: it goes through the conversion with the rest of the text.
    if (head_.empty() && bytes.size() >= 2) {
      Decide(bytes.substr(0, 2));
    } else {
      // A mark cut between pieces is still a mark.
      const std::size_t take = std::min(bytes.size(), 2 - head_.size());
      head_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (head_.size() < 2) return {};
      Decide(head_);
      // The held bytes are decoded before the rest of the piece, because the byte position and any
      // half-read character carry over from one Decode to the next.
      const std::string head = std::move(head_);
      head_.clear();
      Decode(head, buffer);
      Decode(bytes, buffer);
      return buffer;
    }
  }
  if (mode_ == Mode::Bytes && !fault_) {
    // UTF-8, or bytes as they are: no copy.
    CheckUtf8(bytes);
    // Decode counts the bytes it takes; this path goes round it and must count its own.
    position_ += bytes.size();
    return bytes;
  }
  Decode(bytes, buffer);
  return buffer;
}

// Call it once after the last Feed: a text shorter than two bytes comes out only here, and a
// character cut off by the end of the text is noticed only here.
std::string_view IniDecoder::Finish(std::string& buffer) {
  buffer.clear();
  if (!decided_) {
    Decide(head_);  // fewer than two bytes: no mark
    const std::string head = std::move(head_);
    head_.clear();
    Decode(head, buffer);
  }
  if (fault_) return {};
  if (mode_ == Mode::Utf16Le || mode_ == Mode::Utf16Be) {
    if (oddByte_) fault_ = "not sound UTF-16: the text ends inside a character (an odd number of bytes)";
    else if (highSurrogate_) fault_ = "not sound UTF-16: a lone surrogate at its end";
  } else if (continuations_ > 0) {
    // Not a fault, unlike a cut in UTF-16: the bytes may still be text in a code page, which
    // Settled decides.
    wellFormedUtf8_ = false;
  }
  return buffer;
}

// A UTF-16 mark wins over a code page given by the caller. One byte or none matches neither mark.
void IniDecoder::Decide(std::string_view head) {
  decided_ = true;
  if (head == "\xFF\xFE") mode_ = Mode::Utf16Le;
  else if (head == "\xFE\xFF") mode_ = Mode::Utf16Be;
  else mode_ = codePage_ != nullptr ? Mode::CodePage : Mode::Bytes;
}

IniReading IniDecoder::reading() const {
  switch (mode_) {
    case Mode::Utf16Le: return {IniEncoding::Utf16Le, nullptr};
    case Mode::Utf16Be: return {IniEncoding::Utf16Be, nullptr};
    case Mode::CodePage: return {IniEncoding::CodePage, codePage_};
    case Mode::Bytes: break;
  }
  return {};
}

// Ask after Finish, since the last bytes can still spoil the UTF-8. In "caf" followed by a final
// E9, that byte opens a three-byte character that never ends, so the fallback is chosen.
IniReading IniDecoder::Settled(const IniCodePage* fallback) const {
  if (mode_ == Mode::Bytes && !wellFormedUtf8_ && fallback != nullptr) return {IniEncoding::CodePage, fallback};
  return reading();
}

// Appends to `utf8`, and does nothing once a fault is set, so the first fault is the one kept.
void IniDecoder::Decode(std::string_view bytes, std::string& utf8) {
  if (bytes.empty() || fault_) return;
  switch (mode_) {
    case Mode::Bytes:
      CheckUtf8(bytes);
      utf8.append(bytes);
      break;
    case Mode::CodePage: {
      // Single-byte code pages hold characters of the basic plane only.
      std::u16string units;
      units.reserve(bytes.size());
      for (const char byte : bytes)
        units.push_back(static_cast<char16_t>(codePage_->characters[static_cast<unsigned char>(byte)]));
      utf8.append(platform::Utf16ToUtf8Lossy(units));
      break;
    }
    case Mode::Utf16Le:
    case Mode::Utf16Be:
      DecodeUtf16(bytes, utf8);
      break;
  }
  position_ += bytes.size();
}

// Pieces may cut a unit or a pair anywhere. In little-endian, 3D D8 00 leaves D83D in
// highSurrogate_ and 00 in oddByte_; a next piece of DE completes DE00, and the two units convert
// together to U+1F600.
void IniDecoder::DecodeUtf16(std::string_view bytes, std::string& utf8) {
  std::u16string units;
  // The two extra places are for the held surrogate and the unit completed from the held byte.
  units.reserve(bytes.size() / 2 + 2);
  if (highSurrogate_) units.push_back(*highSurrogate_);
  highSurrogate_.reset();
  const bool little = mode_ == Mode::Utf16Le;
  const auto unit = [little](unsigned char first, unsigned char second) {
    return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
  };
  std::size_t at = 0;
  // Decode returns early on an empty piece, so bytes[0] exists.
  if (oddByte_) {
    units.push_back(unit(*oddByte_, static_cast<unsigned char>(bytes[0])));
    oddByte_.reset();
    at = 1;
  }
  for (; at + 1 < bytes.size(); at += 2)
    units.push_back(unit(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1])));
  if (at < bytes.size()) oddByte_ = static_cast<unsigned char>(bytes[at]);
  // A high surrogate at the end waits for the low one in the next piece.
  if (!units.empty() && IsHighSurrogate(units.back())) {
    highSurrogate_ = units.back();
    units.pop_back();
  }
  std::optional<std::string> converted = platform::Utf16ToUtf8(units);
  if (!converted) {
    // position_ still counts only the bytes before this piece, hence "near".
    fault_ = "not sound UTF-16: a lone surrogate near byte " + std::to_string(position_);
    return;
  }
  utf8.append(*converted);
}

// State lasts between calls: continuations_ is how many bytes the open character still needs, and
// low_ to high_ is the range its next byte must fall in. Once the text is found ill-formed the
// answer stays so.
void IniDecoder::CheckUtf8(std::string_view bytes) {
  if (!wellFormedUtf8_) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (continuations_ == 0) {
      // Runs of ASCII, eight bytes at a time.
      while (at + 8 <= bytes.size()) {
        std::uint64_t word = 0;
        // Copied because the address need not be aligned for a 64-bit read. The mask tests the top
        // bit of each byte, so byte order does not matter.
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & 0x8080808080808080u) != 0) break;
        at += 8;
      }
      // The eight-byte steps may have used up the piece, and the read below needs a byte.
      if (at == bytes.size()) return;
    }
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    if (continuations_ > 0) {
      if (byte < low_ || byte > high_) {
        wellFormedUtf8_ = false;
        return;
      }
      --continuations_;
      // Only the second byte can have a narrowed range. E0 80 fails because low_ is A0; after E0
      // A0 the third byte may again be anything from 80 to BF.
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    // The second byte's range is narrower after some leads: that rules out
    // overlong forms, surrogates and values past U+10FFFF.
    if (byte >= 0xC2 && byte <= 0xDF) {
      continuations_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      continuations_ = 2;
      if (byte == 0xE0) low_ = 0xA0;
      if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      continuations_ = 3;
      if (byte == 0xF0) low_ = 0x90;
      if (byte == 0xF4) high_ = 0x8F;
    } else {
      // A continuation byte with no lead, or C0, C1 and F5 to FF, which begin no UTF-8 character.
      wellFormedUtf8_ = false;
      return;
    }
  }
}

// Output is appended to `bytes`. After false, it may already hold the part of the text before the
// refused character.
bool IniEncoder::Feed(std::string_view utf8, std::string& bytes) {
  if (reading_.encoding == IniEncoding::Utf8) {
    bytes.append(utf8);
    return true;
  }
  std::string joined;
  if (!pending_.empty()) {
    // `joined` is declared outside this block because `utf8` views it until the end of the call.
    joined = pending_ + std::string(utf8);
    utf8 = joined;
    pending_.clear();
  }
  const std::size_t cut = CutCharacter(utf8);
  const std::string_view whole = utf8.substr(0, utf8.size() - cut);
  if (reading_.encoding == IniEncoding::CodePage) {
    for (std::size_t at = 0; at < whole.size();) {
      char32_t codePoint = 0;
      const std::size_t length = platform::DecodeUtf8(whole.substr(at), codePoint);
      // Zero means no character could be read; going on would also leave `at` where it is for
      // ever.
      if (length == 0) return false;
      const std::optional<unsigned char> byte = CodePageByte(*reading_.codePage, codePoint);
      if (!byte) return false;
      bytes.push_back(static_cast<char>(*byte));
      at += length;
    }
  } else {
    const std::optional<std::u16string> units = platform::Utf8ToUtf16(whole);
    if (!units) return false;
    const bool little = reading_.encoding == IniEncoding::Utf16Le;
    bytes.reserve(bytes.size() + units->size() * 2);
    for (const char16_t unit : *units) {
      const auto low = static_cast<char>(unit & 0xFF);
      // U+20AC is written AC 20 in little-endian and 20 AC in big-endian.
      const auto high = static_cast<char>(unit >> 8);
      bytes.push_back(little ? low : high);
      bytes.push_back(little ? high : low);
    }
  }
  // The cut bytes, three at most, wait for the next piece: E2 82 is held until AC arrives.
  pending_.assign(utf8.substr(utf8.size() - cut));
  return true;
}

// An empty result means the text can be written. Otherwise it names the first obstacle, which the
// encoder's plain false does not.
std::string IniEncodingRefusal(std::string_view utf8, const IniReading& reading) {
  if (reading.encoding == IniEncoding::Utf8) return {};
  const std::string where = "the file's encoding (" + DescribeReading(reading) + ")";
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t codePoint = 0;
    const std::size_t length = platform::DecodeUtf8(utf8.substr(at), codePoint);
    if (length == 0) return "it is not UTF-8, so it cannot be written in " + where;
    if (reading.encoding == IniEncoding::CodePage && !CodePageByte(*reading.codePage, codePoint)) {
      // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
      // "literal" + std::string&&.
      std::string refusal = "'";
      refusal.append(utf8.substr(at, length)).append("' cannot be written in ").append(where);
      return refusal;
    }
    at += length;
  }
  return {};
}

IniDecodedText IniDecodeText(std::string_view bytes, const IniCodePage* fallback) {
  IniDecodedText decoded;
  std::string buffer;
  IniDecoder decoder;
  // Copied into decoded.utf8 at once, because Finish clears the buffer this view may point into.
  decoded.utf8 = decoder.Feed(bytes, buffer);
  decoded.utf8 += decoder.Finish(buffer);
  decoded.fault = decoder.fault();
  decoded.reading = decoder.Settled(fallback);
  // The two differ only when the fallback was chosen. The whole text is then decoded again from
  // its first byte: a lone E9, passed through as it was, now becomes C3 A9 under Windows-1252.
  if (decoded.reading != decoder.reading()) {
    IniDecoder again(decoded.reading.codePage);
    decoded.utf8 = again.Feed(bytes, buffer);
    decoded.utf8 += again.Finish(buffer);
  }
  // What was decoded before a fault is dropped, so no caller takes half a text for the whole.
  if (decoded.fault) decoded.utf8.clear();
  return decoded;
}

std::optional<std::string> IniEncodeText(std::string_view utf8, const IniReading& reading) {
  std::string bytes;
  IniEncoder encoder(reading);
  if (!encoder.Feed(utf8, bytes) || !encoder.Finish()) return std::nullopt;
  return bytes;
}

}  // namespace cfgcodec
