// What both windows do with an exception that escapes an event handler: an
// Exception is shown in the error box, an EAbort is dropped without a word, a
// std::bad_alloc is shown as "Out of memory", a std::exception with its
// what(), anything else with an empty message. The event loop then goes on.
// Neither toolkit may see an exception unwind through its own frames, so
// each window calls this at its boundary: Qt where a handler is connected,
// Win32 in the window procedure.
#pragma once

#include <utility>

class Exception;

namespace cfgcodec {

// The error box of the application object.
class ErrorReporter {
 public:
  virtual void ShowException(const Exception& error) = 0;

 protected:
  ~ErrorReporter() = default;
};

// Reports the exception being handled through `reporter`, or on the standard
// error stream when there is none. Call it only inside a catch block. When
// the box itself fails, the standard error stream gets a line instead.
void ReportCurrentException(ErrorReporter* reporter) noexcept;

// Runs `handler` and reports whatever it throws; never throws itself.
template <class Handler>
void RunGuarded(ErrorReporter* reporter, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ReportCurrentException(reporter);
  }
}

}  // namespace cfgcodec
