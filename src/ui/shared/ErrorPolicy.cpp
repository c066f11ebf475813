// Sorting what escaped a handler into what the error box shows.
#include "ui/shared/ErrorPolicy.h"

#include <cstdio>
#include <exception>
#include <new>

#include "ui/shared/Exceptions.h"
#include "ui/shared/Text.h"

namespace cfgcodec {

namespace {

void Report(ErrorReporter* reporter, const Exception& error) {
  if (reporter != nullptr) {
    reporter->ShowException(error);
  } else {
    std::fprintf(stderr, "%s\n", ToUtf8(error.Message()).c_str());
  }
}

}  // namespace

void ReportCurrentException(ErrorReporter* reporter) noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      // Dropped without a word: the handler chose to stop.
    } catch (const Exception& error) {
      Report(reporter, error);
    } catch (const std::bad_alloc&) {
      Report(reporter, EOutOfMemory());
    } catch (const std::exception& error) {
      Report(reporter, Exception(FromUtf8(error.what())));
    } catch (...) {
      Report(reporter, Exception(std::u16string()));
    }
  } catch (...) {
    // Showing the box failed too, most likely for want of memory. The
    // standard error stream is all that is left.
    std::fputs("An error in an event handler could not be shown.\n", stderr);
  }
}

}  // namespace cfgcodec
