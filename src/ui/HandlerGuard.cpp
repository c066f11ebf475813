// The shared error policy with the Qt application object as the error box.
#include "ui/HandlerGuard.h"

#include "ui/Application.h"
#include "ui/shared/ErrorPolicy.h"

namespace cfgcodec {

void ReportCurrentException() noexcept { ReportCurrentException(Application); }

void RunGuarded(const std::function<void()>& handler) noexcept {
  RunGuarded(Application, handler);
}

}  // namespace cfgcodec
