// The words for each status: the codec's from the one place the command line
// takes them, the library's own here.
#include "StatusText.h"

#include "cfgcodec/format/Format.h"

namespace cfgcodec::lib {

const char* StatusText(cfgcodec_status status) {
  if (status >= CFGCODEC_OK && status <= CFGCODEC_OUTPUT_DEVICE_NAME)
    return DescribeStatus(static_cast<CodecStatus>(status));
  switch (status) {
    case CFGCODEC_BUFFER_TOO_SMALL: return "the output buffer is too small";
    case CFGCODEC_INVALID_ARGUMENT: return "invalid argument";
    case CFGCODEC_BUFFERS_OVERLAP: return "the output overlaps the input";
    case CFGCODEC_UNKNOWN_FLAGS: return "unknown flags";
    case CFGCODEC_TOO_LARGE: return "too large";
    case CFGCODEC_OUT_OF_MEMORY: return "not enough memory";
    case CFGCODEC_NOT_FOUND: return "not found";
    case CFGCODEC_INI_SET_REFUSED: return "the setting cannot be written without changing the file's structure";
    case CFGCODEC_STOPPED: return "stopped by the callback";
    case CFGCODEC_PIECES_FINISHED: return "the pieces are finished already";
    case CFGCODEC_INTERNAL_ERROR: return "internal error";
    default: return "unknown status";
  }
}

}  // namespace cfgcodec::lib
