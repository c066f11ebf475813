// Native handles behind the descriptors of Files.h, for the Windows sources
// that call the system with handles. Included only by Windows sources.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace cfgcodec::platform {

// The native handle behind a descriptor, INVALID_HANDLE_VALUE if none.
HANDLE NativeHandle(int fd);

// A descriptor that owns `handle` (closed with it); -1 with the handle closed
// when none can be made.
int AdoptHandle(HANDLE handle, int flags);

// Whether the handle is a folder's.
bool IsDirectory(HANDLE handle);

// One ReadFile of what is there: the count, 0 at the end (a pipe's writer
// gone is its end), -1 on an error.
std::int64_t ReadSome(HANDLE handle, void* buffer, std::size_t size);

}  // namespace cfgcodec::platform
