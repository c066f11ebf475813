// The start-up sequence with windows of the tests' own: failures that escape
// it give one error box and 0, a good start runs until the window closes, and
// handler errors inside the running loop leave it running. Each test function
// runs in a process of its own (see CMakeLists.txt): the first window made in
// a process becomes its main window.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "RecordingModals.h"
#include "StatePoll.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/HandlerGuard.h"
#include "cfgcodec/ui/qt/Main.h"

using namespace cfgcodec;

namespace {

struct FormThrowingException : QWidget {
  FormThrowingException() { throw Exception(u"The window could not be made."); }
};

struct FormThrowingForeignObject : QWidget {
  FormThrowingForeignObject() { throw std::runtime_error("internal detail"); }
};

struct FormThrowingInt : QWidget {
  FormThrowingInt() { throw 7; }
};

// Counts its constructions, so a test can tell whether start-up got that far.
struct CountedForm : QWidget {
  CountedForm() { ++constructed; }
  static inline int constructed = 0;
};

// A window whose buttons fail in different ways while the loop runs.
struct FormWithFailingButtons : QWidget {
  FormWithFailingButtons()
      : failing(new QPushButton(QStringLiteral("fail"), this)),
        aborting(new QPushButton(QStringLiteral("abort"), this)),
        working(new QPushButton(QStringLiteral("work"), this)) {
    ConnectHandler(failing, &QPushButton::clicked, this, &FormWithFailingButtons::failingClick);
    ConnectHandler(aborting, &QPushButton::clicked, this, &FormWithFailingButtons::abortingClick);
    ConnectHandler(working, &QPushButton::clicked, this, &FormWithFailingButtons::workingClick);
  }
  void failingClick(QObject*) { throw Exception(u"The device is busy."); }
  void abortingClick(QObject*) { throw EAbort(); }
  void workingClick(QObject*) { ++worked; }

  QPushButton* failing;
  QPushButton* aborting;
  QPushButton* working;
  int worked = 0;
};

// Ends the event loop as soon as it runs, in case a start-up that should have
// stopped entered it after all; the test then fails instead of hanging.
StatePoll EndLoopIfItRuns(bool& loopRan) {
  return StatePoll([] { return true; },
                   [&loopRan] {
                     loopRan = true;
                     QCoreApplication::exit();
                   },
                   [] {});
}

// Ends the event loop when the poll gives up waiting for the window.
void EndLoop() { QCoreApplication::exit(); }

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT

 private:
  RecordingModals m_modals;
  ScopedModals m_modalsInUse{m_modals};

  template <class Form>
  void ExpectOneErrorBoxAndNoWindow(const QString& message) {
    bool loopRan = false;
    const StatePoll trap = EndLoopIfItRuns(loopRan);
    Form* form = nullptr;
    QCOMPARE(RunStartUp(*Application, form), 0);
    QCOMPARE(form, nullptr);
    QCOMPARE(Application->MainForm(), nullptr);
    QCOMPARE(m_modals.messages.size(), 1u);
    QCOMPARE(m_modals.messages[0].icon, MessageIcon::Stop);
    QCOMPARE(m_modals.messages[0].caption, Application->Title());
    QCOMPARE(m_modals.messages[0].text, message);
    QVERIFY(!loopRan);
  }

 private slots:
  void constructorThrowingException() {
    ExpectOneErrorBoxAndNoWindow<FormThrowingException>(
        QStringLiteral("The window could not be made."));
  }

  void constructorThrowingStandardException() {
    ExpectOneErrorBoxAndNoWindow<FormThrowingForeignObject>(QString());
  }

  void constructorThrowingInt() { ExpectOneErrorBoxAndNoWindow<FormThrowingInt>(QString()); }

  void invalidKeySettingStopsBeforeTheWindow() {
    qputenv("CFGCODEC_KEY", "not-a-key");
    bool loopRan = false;
    const StatePoll trap = EndLoopIfItRuns(loopRan);
    CountedForm* form = nullptr;
    QCOMPARE(RunStartUp(*Application, form), 0);
    QCOMPARE(CountedForm::constructed, 0);
    QCOMPARE(form, nullptr);
    QCOMPARE(m_modals.messages.size(), 1u);
    QCOMPARE(m_modals.messages[0].icon, MessageIcon::Stop);
    QVERIFY(m_modals.messages[0].text.contains(QStringLiteral("CFGCODEC_KEY")));
    QVERIFY(!loopRan);
  }

  void runsUntilMainWindowCloses() {
    qputenv("CFGCODEC_KEY", "0x1234ABCD");
    bool isMainWindow = false;
    QList<QSize> iconSizes;
    const StatePoll poll([] { return Form1 != nullptr && Form1->isVisible(); },
                         [&] {
                           isMainWindow = Application->MainForm() == Form1 &&
                                          Application->MainFormOnTaskBar;
                           iconSizes = Form1->windowIcon().availableSizes();
                           Form1->close();
                         },
                         EndLoop);
    QCOMPARE(RunStartUp(*Application, Form1), 0);
    QVERIFY(poll.acted());
    QVERIFY(isMainWindow);
    QCOMPARE(iconSizes, QList<QSize>{QSize(40, 40)});
    QVERIFY(m_modals.messages.empty());
  }

  void handlerErrorsLeaveLoopRunning() {
    FormWithFailingButtons* form = nullptr;
    const StatePoll poll([&] { return form != nullptr && form->isVisible(); },
                         [&] {
                           form->failing->click();
                           form->aborting->click();
                           form->working->click();
                           form->close();
                         },
                         EndLoop);
    QCOMPARE(RunStartUp(*Application, form), 0);
    QVERIFY(poll.acted());
    QCOMPARE(form->worked, 1);
    QCOMPARE(m_modals.messages.size(), 1u);
    QCOMPARE(m_modals.messages[0].icon, MessageIcon::Stop);
    QCOMPARE(m_modals.messages[0].caption, Application->Title());
    QCOMPARE(m_modals.messages[0].text, QStringLiteral("The device is busy."));
  }
};

CFGCODEC_QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
