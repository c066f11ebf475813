// The stream type on POSIX: the standard streams are descriptors 0, 1 and 2,
// and a terminal is what isatty says it is.
#include <unistd.h>

#include "cfgcodec/file/ConfigCodec.h"

namespace cfgcodec {

Stream Stream::StandardInput() { return Stream(STDIN_FILENO); }
Stream Stream::StandardOutput() { return Stream(STDOUT_FILENO); }
Stream Stream::StandardError() { return Stream(STDERR_FILENO); }

bool IsTerminal(Stream stream) { return ::isatty(static_cast<int>(stream.native())) == 1; }

}  // namespace cfgcodec
