// The library's one way into the file layer: every file operation of
// cfgcodec.h goes through these, so that they follow the file layer wherever
// its face moves, in this one source pair.
#pragma once

#include <cstdint>

#include "cfgcodec.h"

namespace cfgcodec::lib {

struct FileOutcome {
  cfgcodec_status status = CFGCODEC_OK;
  int systemError = 0;
};

// From the named input to the named output, replaced safely; flushed to the
// disk when `durable`.
FileOutcome TransformNamedFile(bool encode, const char* input, const char* output, std::uint32_t key, bool durable);

// Whether the named file is a sound encoded file.
FileOutcome CheckNamedFile(const char* path);

}  // namespace cfgcodec::lib
