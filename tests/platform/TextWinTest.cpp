// Wide paths on Windows: the W functions get exactly the UTF-8 path's
// characters or nothing, and a wide name from the system comes back as UTF-8
// only when it has a UTF-8 form. Widening agrees with the system's own strict
// UTF-8 converter, which the file layer used before.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "CaseNames.h"
#include "TextCases.h"
#include "cfgcodec/platform/TextWin.h"

using namespace cfgcodec::platform;

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

// What MultiByteToWideChar makes of `utf8` when it refuses invalid input;
// nullopt when it refuses.
std::optional<std::wstring> SystemWidened(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

class WidePathTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(WidePathTest, WidensWellFormedPathsAndRefusesTheRest) {
  const Utf8Case& c = GetParam();
  std::wstring wide = L"left over";
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WidePath(c.utf8, wide), c.wellFormed);
  if (c.wellFormed) {
    EXPECT_EQ(wide, Wide(c.utf16));
  } else {
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(wide, L"");
  }
  EXPECT_EQ(SystemWidened(c.utf8), c.wellFormed ? std::optional(Wide(c.utf16)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidePathTest, ::testing::ValuesIn(kUtf8Cases), CaseName<Utf8Case>);

class NarrowPathTest : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(NarrowPathTest, NarrowsPathsStrictlyAndTextLossily) {
  const Utf16Case& c = GetParam();
  const std::wstring wide = Wide(c.utf16);
  EXPECT_EQ(NarrowPath(wide), c.wellFormed ? std::optional(c.utf8) : std::nullopt);
  EXPECT_EQ(NarrowText(wide), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowPathTest, ::testing::ValuesIn(kUtf16Cases), CaseName<Utf16Case>);

}  // namespace
