// The exceptions of the window layer. An Exception carries the text of the
// error box that reports it; an EAbort ends a handler without any message.
#pragma once

#include <QString>

#include <utility>

class Exception {
 public:
  explicit Exception(QString message) : m_message(std::move(message)) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const QString& Message() const { return m_message; }

 private:
  QString m_message;
};

// Thrown to leave a handler quietly: the loop drops it without a box.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// What a std::bad_alloc in a handler is reported as. The text is static, so
// making one needs no memory.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception(QStringLiteral("Out of memory")) {}
};
