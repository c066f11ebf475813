// What escapes an event handler: shown in the error box (or dropped for
// EAbort), and the window and its event loop go on.
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>

#include "RecordingModals.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/HandlerGuard.h"

using namespace cfgcodec;

namespace {

// A window with one button whose handler does whatever the test sets.
class ProbeWindow : public QWidget {
 public:
  ProbeWindow() : button(new QPushButton(QStringLiteral("Go"), this)) {
    // The button is wired through ConnectHandler instead of connect(); the tests below rely on it
    // to stop what buttonClick throws and to pass the button as Sender.
    ConnectHandler(button, &QPushButton::clicked, this, &ProbeWindow::buttonClick);
  }

  void buttonClick(QObject* Sender) {
    // Counted before the behaviour runs, so a click whose handler throws still counts.
    ++calls;
    lastSender = Sender;
    // Calling an empty std::function would throw std::bad_function_call, so a null behaviour
    // stands for a handler that does nothing.
    if (behaviour) behaviour();
  }

  QPushButton* button;  // owned by the window
  std::function<void()> behaviour;
  int calls = 0;
  QObject* lastSender = nullptr;
};

// An object whose own event handling throws, outside any guarded handler.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Exception(u"from an event");
    return QObject::event(e);
  }
};

}  // namespace

// Covers two places where an exception can be caught: around a connected handler (ProbeWindow) and
// around the delivery of other events (ThrowingObject). A RecordingModals put in use by
// ScopedModals collects the error boxes, which the tests then count and read.
class HandlerGuardTest : public QObject {
  Q_OBJECT

 private slots:
  // `kind` picks the case in the switch of the test body, so the numbers in both places must
  // change together.
  void thrownObjectIsReportedAndWindowGoesOn_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("Exception") << 0 << true << "cannot open the device";
    QTest::newRow("EAbort") << 1 << false << "";
    QTest::newRow("out of memory") << 2 << true << "Out of memory";
    QTest::newRow("standard exception") << 3 << true << "vector too long";
    // A thrown int carries no text, yet a box is still expected, with an empty message.
    QTest::newRow("foreign object") << 4 << true << "";
  }

  void thrownObjectIsReportedAndWindowGoesOn() {
    QFETCH(int, kind);
    QFETCH(bool, shown);
    QFETCH(QString, message);
    RecordingModals modals;
    ScopedModals inUse(modals);
    ProbeWindow window;
    window.behaviour = [kind] {
      switch (kind) {
        case 0: throw Exception(u"cannot open the device");
        case 1: throw EAbort();
        case 2: throw std::bad_alloc();
        case 3: throw std::length_error("vector too long");
        default: throw 42;
      }
    };
    window.show();
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(window.calls, 1);
    QCOMPARE(window.lastSender, window.button);
    // The count is checked first: a failing QCOMPARE leaves the test, so messages[0] is not read
    // from an empty list.
    QCOMPARE(modals.messages.size(), shown ? 1u : 0u);
    if (shown) {
      QCOMPARE(modals.messages[0].icon, MessageIcon::Stop);
      QCOMPARE(modals.messages[0].caption, Application->Title());
      QCOMPARE(modals.messages[0].text, message);
    }

    // The same window answers the next click as usual.
    window.behaviour = nullptr;
    QTest::mouseClick(window.button, Qt::LeftButton);
    QCOMPARE(window.calls, 2);
    QCOMPARE(modals.messages.size(), shown ? 1u : 0u);
    QVERIFY(window.isVisible());
  }

  void eventLoopGoesOnAfterAnError() {
    RecordingModals modals;
    ScopedModals inUse(modals);
    ProbeWindow window;
    window.behaviour = [] { throw Exception(u"first click fails"); };
    window.show();
    QEventLoop loop;
    // The test counts on the zero timers firing in the order they are set: failing click, working
    // click, quit. An error that ended the loop early would leave calls at 1.
    QTimer::singleShot(0, &window, [&] { window.button->click(); });
    QTimer::singleShot(0, &window, [&] {
      window.behaviour = nullptr;
      window.button->click();
    });
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(window.calls, 2);
    QCOMPARE(modals.messages.size(), 1u);
    QCOMPARE(modals.messages[0].text, QStringLiteral("first click fails"));
  }

  void applicationCatchesWhatEscapesOtherEventHandling() {
    RecordingModals modals;
    ScopedModals inUse(modals);
    ThrowingObject target;
    QEvent event(QEvent::User);
    // The exception has to be caught before sendEvent returns, and the event then counts as not
    // handled.
    QCOMPARE(QCoreApplication::sendEvent(&target, &event), false);
    QCOMPARE(modals.messages.size(), 1u);
    QCOMPARE(modals.messages[0].text, QStringLiteral("from an event"));
  }

  void titleIsTheProgramFileName() {
    // The expected text is the name of the test executable, so renaming that build target means
    // changing it here.
    QCOMPARE(Application->Title(), QStringLiteral("ui_handler_guard_tests"));
  }
};

CFGCODEC_QTEST_MAIN(HandlerGuardTest)
#include "HandlerGuardTest.moc"
