// PLACEHOLDER, to be replaced entirely by the edit implementation.
#include "cli/Edit.h"

#include "cli/ExitStatus.h"
#include "cli/Messages.h"

namespace cfgcodec {

int RunEdit(const EditRequest&, std::ostream& err) {
  ReportProblem(err, "edit: not available yet");
  return kExitFailure;
}

}  // namespace cfgcodec
