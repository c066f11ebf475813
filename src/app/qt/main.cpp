// The window program on Linux. SIGXFSZ is ignored first; then the application
// object comes, as the class library's own start would make it, and the
// shared start-up sequence runs, with the file given as the one argument
// ("Open with") put into its panel.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <csignal>
#include <string>
#include <vector>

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
  // Qt has taken its own options out of the arguments by now.
  std::vector<std::u16string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdU16String());
  const std::optional<std::u16string> startFile = cfgcodec::StartFileArgument(arguments);
  return cfgcodec::RunStartUp<TApplication, TForm1>(application, Form1, [&](TForm1& form) {
    if (startFile) form.OpenStartFile(*startFile);
  });
}
