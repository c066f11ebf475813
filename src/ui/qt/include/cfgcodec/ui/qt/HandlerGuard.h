// The boundary every event handler of the Qt window runs behind. Qt must
// never see an exception unwind through its own frames, so each handler's
// connection goes through ConnectHandler, which catches whatever the handler
// throws and reports it by the shared policy (cfgcodec/ui/ErrorPolicy.h)
// through the application object's error box. The event loop then goes on.
#pragma once

#include <QObject>

#include <functional>

namespace cfgcodec {

// Runs `handler` and reports whatever it throws; never throws itself.
void RunGuarded(const std::function<void()>& handler) noexcept;

// Reports the exception being handled. Call it only inside a catch block.
void ReportCurrentException() noexcept;

// Connects `signal` of `sender` to a handler of `form` taking the sender, the
// way every handler of a window is wired.
template <class Sender, class Signal, class Form>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Form* form,
                                       void (Form::*handler)(QObject*)) {
  return QObject::connect(sender, signal, form, [sender, form, handler] {
    RunGuarded([sender, form, handler] { (form->*handler)(sender); });
  });
}

}  // namespace cfgcodec
