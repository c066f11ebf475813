// The system's error codes on Windows, as messages show them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "cfgcodec/platform/SystemError.h"

namespace {

using cfgcodec::platform::SystemErrorText;

// Messages end with the system's reason, as strerror gives it: no final stop
// or line break from FormatMessage.
TEST(WindowsErrorText, IsTheSystemsSentenceWithoutItsEnding) {
  for (const int error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    const std::string text = SystemErrorText(error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_ACCESS_DENIED));
}

// A file another program holds without sharing it is refused by Windows'
// rules, not by a fault here: the reason says who holds it.
TEST(WindowsErrorText, SharingViolationNamesTheOtherProgram) {
  EXPECT_NE(SystemErrorText(ERROR_SHARING_VIOLATION).find("another program has the file open"), std::string::npos);
}

}  // namespace
