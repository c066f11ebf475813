// Sorting what escaped a handler into what the error box shows.
#include "cfgcodec/ui/ErrorPolicy.h"

#include <cstdio>
#include <exception>
#include <new>

#include "cfgcodec/platform/Text.h"
#include "cfgcodec/ui/Exceptions.h"

namespace cfgcodec {

namespace {

void Report(ErrorReporter* reporter, const Exception& error) {
  if (reporter != nullptr) {
    reporter->ShowException(error);
  } else {
    // The standard error stream is the last place an error goes when no box
    // can show it: a lone surrogate there becomes U+FFFD rather than nothing.
    std::fprintf(stderr, "%s\n", platform::Utf16ToUtf8Lossy(error.Message()).c_str());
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
      // Text from the system is always shown, if imperfectly.
      Report(reporter, Exception(platform::Utf8ToUtf16Lossy(error.what())));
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
