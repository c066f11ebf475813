// The identity of FileLocks.h from a stat the caller made anyway, so that
// knowing it costs no call of its own. Included only by POSIX sources.
#pragma once

#include <sys/stat.h>

#include "cfgcodec/platform/FileLocks.h"

namespace cfgcodec::platform {

FileIdentity IdentityFromStat(const struct stat& st);

}  // namespace cfgcodec::platform
