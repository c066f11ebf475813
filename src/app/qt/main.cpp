// The window program on Linux. SIGXFSZ is ignored first; then the application
// object comes, as the class library's own start would make it, and the
// shared start-up sequence runs.
#include <QGuiApplication>

#include <csignal>

#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/Main.h"

int main(int argc, char* argv[]) {
  // A write past the file size limit (ulimit -f) then fails with EFBIG, and
  // the action fails like any other failed write, leaving the old output as
  // it was, instead of the signal's default ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  TApplication application(argc, argv);
  // Lets desktops match the window to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("cfgcodec-gui"));
  return cfgcodec::RunStartUp(application, Form1);
}
