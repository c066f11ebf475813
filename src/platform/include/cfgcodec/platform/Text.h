// Text between UTF-8, the form of every narrow string of ours, and UTF-16,
// the form of window text and of Windows' wide functions. The strict
// conversions refuse what is not well-formed: for names, where a replaced
// character would name another file. The lossy ones put U+FFFD in its place:
// for text that is only shown, which should reach the reader even when
// imperfect.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cfgcodec::platform {

// The length of the well-formed UTF-8 sequence `text` starts with, and its
// code point in `codePoint`; 0 when it starts none. Overlong forms,
// surrogates, values past U+10FFFF and sequences cut short are not
// well-formed.
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint);

// UTF-8 to UTF-16; nullopt when `utf8` is not well-formed.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// UTF-8 to UTF-16, each byte that does not start or continue a well-formed
// sequence becoming U+FFFD.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);

// UTF-16 to UTF-8; nullopt when `text` holds an unpaired surrogate, which has
// no UTF-8 form.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// UTF-16 to UTF-8, each unpaired surrogate becoming U+FFFD.
std::string Utf16ToUtf8Lossy(std::u16string_view text);

// UTF-16 text to the narrow encoding of the system's narrow ("ANSI") file
// functions, exactly or not at all: UTF-8 on POSIX, the ANSI code page on
// Windows (UTF-8 in every program of ours, whose manifests ask for it). Text
// that cannot be converted without loss gives an empty string: a character
// the code page lacks would come out as a look-alike and name another file.
std::string Utf16ToAnsi(std::u16string_view text);

// The characters of the single-byte code page `number` (1250, 1251, 437 ...),
// byte by byte, as the system's own conversion reads them (iconv on POSIX,
// MultiByteToWideChar on Windows); a byte the code page leaves undefined
// stands for the character of its own number. nullopt when the system does
// not know the code page, or it is not single-byte (932, UTF-8).
std::optional<std::array<char32_t, 256>> SingleByteCodePage(unsigned number);

// The ANSI code page text files are read in when they are not UTF-8: the
// system locale's on Windows (not GetACP(), which our manifest makes UTF-8),
// Windows-1252 (western Windows systems') on POSIX, which has none.
unsigned SystemAnsiCodePage();

}  // namespace cfgcodec::platform
