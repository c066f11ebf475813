// How a file's bytes are INI text: the one place that decides a text's
// encoding, and that turns it into the UTF-8 every INI rule reads
// (IniScan.h, IniText.h) and back. Bytes in, bytes out, in pieces of any
// size; no files.
//
// A text is read as the private-profile services read it:
//  - `FF FE` at its start: UTF-16LE; `FE FF`: UTF-16BE (the mark becomes
//    U+FEFF, which the INI reader skips as it skips UTF-8's mark);
//  - otherwise UTF-8 when the whole text is well-formed UTF-8 (ASCII is);
//  - otherwise in an ANSI code page when one is given, else as it is, bytes
//    standing for themselves.
// Which one applies is known only at the text's end, when there is no mark:
// a reader streams the text as UTF-8 first and reads it again in the code
// page when the decoder says so (IniDecoder::Settled()).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cfgcodec {

enum class IniEncoding { Utf8, Utf16Le, Utf16Be, CodePage };

// A single-byte ANSI code page: the character each byte stands for, all of
// the basic plane. Every byte stands for one, so a text read in it is
// written back byte for byte.
struct IniCodePage {
  std::string name;  // for messages: "Windows-1252"
  std::array<char32_t, 256> characters{};
};

// Windows-1252, the ANSI code page of western Windows systems. Its five
// bytes without a character (81, 8D, 8F, 90, 9D) stand for the control
// characters of the same number, as Windows' own conversion reads them.
const IniCodePage& Windows1252();

// How a text is read: its encoding, and for CodePage the code page.
struct IniReading {
  IniEncoding encoding = IniEncoding::Utf8;
  const IniCodePage* codePage = nullptr;

  bool operator==(const IniReading&) const = default;
};

// "UTF-8", "UTF-16LE", "UTF-16BE", or the code page's name.
std::string DescribeReading(const IniReading& reading);

// A text's bytes to UTF-8, piece by piece. Constructed with a code page, a
// text without a UTF-16 mark is read in it; without one, such a text passes
// as it is, and whether it was well-formed UTF-8 is known after Finish().
class IniDecoder {
 public:
  explicit IniDecoder(const IniCodePage* codePage = nullptr) : codePage_(codePage) {}

  // The next piece of the text; its UTF-8 is what this returns: `bytes`
  // itself when they pass unchanged, else `buffer`, which it overwrites.
  std::string_view Feed(std::string_view bytes, std::string& buffer);
  // The end of the text, and the UTF-8 of what was held back.
  std::string_view Finish(std::string& buffer);

  // Why the text is not sound in its encoding (UTF-16 of an odd length, or
  // with a lone surrogate), once it is known; nothing more is decoded then.
  const std::optional<std::string>& fault() const { return fault_; }
  // How the text was read, after Finish(): `fallback` when the text has no
  // mark and is not well-formed UTF-8, so that it is to be read again in it.
  IniReading Settled(const IniCodePage* fallback) const;
  // How the bytes fed so far were decoded.
  IniReading reading() const;

 private:
  enum class Mode { Bytes, Utf16Le, Utf16Be, CodePage };
  void Decide(std::string_view head);
  void Decode(std::string_view bytes, std::string& utf8);
  void DecodeUtf16(std::string_view bytes, std::string& utf8);
  void CheckUtf8(std::string_view bytes);

  const IniCodePage* codePage_;
  bool decided_ = false;
  std::string head_;  // the first byte, until the second tells whether they are a mark
  Mode mode_ = Mode::Bytes;
  // UTF-16: a byte of a unit cut by a piece's end, and a high surrogate
  // waiting for its low one.
  std::optional<unsigned char> oddByte_;
  std::optional<char16_t> highSurrogate_;
  std::uint64_t position_ = 0;  // bytes decoded, for the fault's place
  // UTF-8 checking: continuation bytes still expected, and the range the
  // next one must lie in.
  bool wellFormedUtf8_ = true;
  int continuations_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
  std::optional<std::string> fault_;
};

// UTF-8 to a text's encoding, piece by piece (a character cut between two
// pieces waits for the rest). What the encoding cannot hold is a fault:
// IniEncodable() tells beforehand.
class IniEncoder {
 public:
  explicit IniEncoder(const IniReading& reading) : reading_(reading) {}

  // Appends `utf8` in the encoding to `bytes`; false when it cannot.
  bool Feed(std::string_view utf8, std::string& bytes);
  // False when the text ended inside a character.
  bool Finish() const { return pending_.empty(); }
  bool passesThrough() const { return reading_.encoding == IniEncoding::Utf8; }

 private:
  IniReading reading_;
  std::string pending_;  // the start of a character cut by a piece's end
};

// Why `utf8` (a name or value to write) cannot be written in a text read as
// `reading`, as a short reason for a message; empty when it can. A text
// read as bytes (UTF-8 or not) takes any bytes.
std::string IniEncodingRefusal(std::string_view utf8, const IniReading& reading);

// A whole text decoded: its UTF-8 and how it was read, or the fault.
struct IniDecodedText {
  std::string utf8;
  IniReading reading;
  std::optional<std::string> fault;
};
IniDecodedText IniDecodeText(std::string_view bytes, const IniCodePage* fallback = nullptr);

// `utf8` in the encoding of `reading`; nullopt when it cannot be written so.
std::optional<std::string> IniEncodeText(std::string_view utf8, const IniReading& reading);

}  // namespace cfgcodec
