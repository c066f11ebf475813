// Windows: the C runtime opens the standard streams in text mode, which turns
// "\n" into "\r\n" on output and ends input at the first 0x1A. The codec reads
// and writes the streams' handles directly, but messages go through the C
// runtime, and nothing that reaches a standard stream may be changed on the
// way: encoded files are binary, plain ones round-trip byte for byte, and a
// message line ends as on every other system. So all three are switched to
// binary mode before anything is read or written.
#include "Process.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace cfgcodec {

void PrepareProcess() {
  // A stream that is not open (a program started without one) simply stays as
  // it is: _setmode fails on it and there is nothing to convert.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace cfgcodec
