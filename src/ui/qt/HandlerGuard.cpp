// The shared error policy with the Qt application object as the error box.
#include "cfgcodec/ui/qt/HandlerGuard.h"

#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/qt/Application.h"

namespace cfgcodec {

void ReportCurrentException() noexcept { ReportCurrentException(Application); }

void RunGuarded(const std::function<void()>& handler) noexcept {
  RunGuarded(Application, handler);
}

}  // namespace cfgcodec
