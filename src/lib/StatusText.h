// The words for each status of cfgcodec.h.
#pragma once

#include "cfgcodec.h"

namespace cfgcodec::lib {

// The command line's reason for the codec's statuses, a short reason of the
// same kind for the library's own; never null.
const char* StatusText(cfgcodec_status status);

}  // namespace cfgcodec::lib
