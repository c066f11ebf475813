// No signal ends a Windows process the way SIGTERM ends a POSIX one, and the
// temporary files there are unnamed or removed on close: nothing to install.
#include "cfgcodec/platform/TemporaryFiles.h"

namespace cfgcodec::platform {

void CleanUpTemporaryFilesOnSignals() {}

}  // namespace cfgcodec::platform
