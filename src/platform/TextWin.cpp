// Text on Windows: wide paths and text to and from UTF-8, and window text to
// the ANSI code page of the narrow file functions.
#include "cfgcodec/platform/TextWin.h"

#include <windows.h>

#include <climits>

#include "TextCore.h"
#include "cfgcodec/platform/Text.h"

namespace cfgcodec::platform {

bool WidePath(std::string_view path, std::wstring& wide) {
  wide.clear();
  if (utf::AppendUtf16(wide, path, false)) return true;
  wide.clear();
  ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return false;
}

std::optional<std::string> NarrowPath(std::wstring_view wide) {
  std::string out;
  if (utf::AppendUtf8(out, wide, false)) return out;
  ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  return std::nullopt;
}

std::string NarrowText(std::wstring_view wide) {
  std::string out;
  utf::AppendUtf8(out, wide, true);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  // UTF-8 holds everything but unpaired surrogates, which the strict
  // conversion refuses.
  if (::GetACP() == CP_UTF8) return Utf16ToUtf8(text).value_or(std::string());
  // Any other code page lacks characters, which would come out as '?' or a
  // best-fit look-alike: best fit is turned off and the default character
  // reported, and either refuses the text.
  if (text.empty() || text.size() > INT_MAX) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, size, out.data(), bytes, nullptr, &usedDefault) !=
          bytes ||
      usedDefault)
    return {};
  return out;
}

std::optional<std::array<char32_t, 256>> SingleByteCodePage(unsigned number) {
  CPINFO info{};
  if (!::GetCPInfo(number, &info) || info.MaxCharSize != 1) return std::nullopt;
  std::array<char32_t, 256> characters{};
  for (unsigned byte = 0; byte < characters.size(); ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[2] = {};
    const int written = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
    // An undefined byte stands for the character of its own number.
    characters[byte] = written == 1 ? static_cast<char32_t>(out[0]) : byte;
  }
  return characters;
}

unsigned SystemAnsiCodePage() {
  DWORD number = 0;
  const int got = ::GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                    reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t));
  return got != 0 && number != 0 ? static_cast<unsigned>(number) : 1252;
}

}  // namespace cfgcodec::platform
