// Catching and reporting what escapes an event handler.
#include "ui/HandlerGuard.h"

#include <cstdio>
#include <exception>
#include <new>

#include "ui/Application.h"
#include "ui/Exceptions.h"

namespace cfgcodec {

namespace {

void Report(const Exception& error) {
  if (Application != nullptr) {
    Application->ShowException(error);
  } else {
    std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
  }
}

}  // namespace

void ReportCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      // Dropped without a word: the handler chose to stop.
    } catch (const Exception& error) {
      Report(error);
    } catch (const std::bad_alloc&) {
      Report(EOutOfMemory());
    } catch (const std::exception& error) {
      Report(Exception(QString::fromLocal8Bit(error.what())));
    } catch (...) {
      Report(Exception(QString()));
    }
  } catch (...) {
    // Showing the box failed too, most likely for want of memory. The
    // standard error stream is all that is left.
    std::fputs("An error in an event handler could not be shown.\n", stderr);
  }
}

void RunGuarded(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace cfgcodec
