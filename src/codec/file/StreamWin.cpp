// The stream type on Windows: the standard streams are the C runtime's
// descriptors 0, 1 and 2, and a terminal is a console.
#include <windows.h>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/FilesWin.h"

namespace cfgcodec {

Stream Stream::StandardInput() { return Stream(0); }
Stream Stream::StandardOutput() { return Stream(1); }
Stream Stream::StandardError() { return Stream(2); }

bool IsTerminal(Stream stream) {
  const HANDLE handle = platform::NativeHandle(static_cast<int>(stream.native()));
  DWORD mode = 0;
  // NUL is a character device too; only a console has a console mode.
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace cfgcodec
