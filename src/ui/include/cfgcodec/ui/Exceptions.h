// The exceptions of the window layer. An Exception carries the text of the
// error box that reports it; an EAbort ends a handler without any message.
#pragma once

#include <string>
#include <utility>

#include "cfgcodec/ui/Texts.h"

class Exception {
 public:
  explicit Exception(std::u16string message) : m_message(std::move(message)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const std::u16string& Message() const { return m_message; }

 private:
  std::u16string m_message;
};

// Thrown to leave a handler quietly: the loop drops it without a box.
class EAbort : public Exception {
 public:
  EAbort() : Exception(cfgcodec::texts::kOperationAborted) {}
};

// What a std::bad_alloc in a handler is reported as.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception(cfgcodec::texts::kOutOfMemory) {}
};
