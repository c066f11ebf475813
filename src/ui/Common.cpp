// Window text to narrow paths.
#include "Common.h"

#include "Platform.h"

std::string WideToAnsi(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return PlatformWideToNarrow(text, length);
}
