// POSIX: the standard streams are byte streams already; only the file size
// limit needs settling.
#include "Process.h"

#include <signal.h>

namespace cfgcodec {

void PrepareProcess() {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like any other, instead of SIGXFSZ ending the program unheard.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace cfgcodec
