// Window text to narrow paths.
#include "ui/Common.h"

#include "system/Platform.h"

std::string WideToAnsi(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return cfgcodec::PlatformWideToNarrow(text, length);
}
