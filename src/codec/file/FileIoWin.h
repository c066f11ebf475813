// Helpers the Windows sources of the file layer share: native handles behind
// descriptors. Included only by the Windows sources.
#pragma once

#include <windows.h>

namespace cfgcodec {

// The native handle behind a descriptor, INVALID_HANDLE_VALUE if none.
HANDLE NativeHandle(int fd);

// A descriptor that owns `handle` (closed with it); -1 with the handle closed
// when none can be made.
int AdoptHandle(HANDLE handle, int flags);

}  // namespace cfgcodec
