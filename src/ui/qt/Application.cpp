// The application object over QApplication, with the event loop's last net
// for exceptions.
#include "cfgcodec/ui/qt/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/qt/HandlerGuard.h"
#include "cfgcodec/ui/qt/Modals.h"

TApplication* Application = nullptr;

namespace {

// Handlers are guarded where they are connected (HandlerGuard.h). This only
// catches what something else lets escape into the event dispatch, so that
// the loop survives it as well.
class GuardedQApplication final : public QApplication {
 public:
  GuardedQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      cfgcodec::ReportCurrentException();
      return false;
    }
  }
};

// The program's icon resource, compiled into the executable that has one.
constexpr char kIconResource[] = ":/MAINICON";

}  // namespace

TApplication::TApplication(const char* programName)
    : m_programName(programName), m_arguments{m_programName.data(), nullptr},
      m_qt(std::make_unique<GuardedQApplication>(m_argumentCount, m_arguments.data())) {
  if (QFile::exists(QString::fromLatin1(kIconResource)))
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kIconResource)));
  Application = this;
}

TApplication::~TApplication() {
  // The windows go before Qt's application object, as Qt requires.
  m_forms.Clear();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::Run() {
  if (MainForm() == nullptr) return;
  MainForm()->show();
  // Closing the main window, the program's only window, ends the loop.
  QApplication::exec();
}

void TApplication::ShowException(const Exception& error) {
  cfgcodec::CurrentModals().ShowMessage(cfgcodec::MessageIcon::Stop, Title(),
                                          QString::fromStdU16String(error.Message()));
}

QString TApplication::ExeName() const { return QCoreApplication::applicationFilePath(); }

QString TApplication::Title() const { return QFileInfo(ExeName()).fileName(); }
