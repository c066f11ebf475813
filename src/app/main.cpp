// The window program. The application object comes first, as the class
// library's own start would make it; then the start-up sequence runs.
#include <QGuiApplication>

#include "Application.h"
#include "Main.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  // Lets desktops match the window to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("cfgcodec-gui"));
  return RunStartUp(Form1);
}
