// The named temporary files armed for removal (RegisterForCleanup), as the
// signal handlers of CleanupSignalsPosix.cpp remove them.
#pragma once

namespace cfgcodec::platform {

// Unlinks every armed path; async-signal-safe: no lock, no allocation.
void RemoveArmedTemporaryFiles() noexcept;

}  // namespace cfgcodec::platform
