// The window program on Linux. SIGXFSZ is ignored first; then the application
// object comes, as the class library's own start would make it, and the
// shared start-up sequence runs, with the file given as the one argument
// ("Open with") put into its panel. Qt is given the program's name alone: the
// arguments are file names, never Qt's options.
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <csignal>
#include <span>
#include <string>
#include <vector>

#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/Main.h"

namespace {

// The arguments after the program's name, decoded as the system decodes file
// names.
std::vector<std::u16string> Arguments(std::span<char* const> argv) {
  std::vector<std::u16string> arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments.push_back(QFile::decodeName(argv[i]).toStdU16String());
  return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A write past the file size limit (ulimit -f) then fails with EFBIG, and
  // the action fails like any other failed write, leaving the old output as
  // it was, instead of the signal's default ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::span<char* const> given(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0);
  TApplication application(given.empty() ? "cfgcodec-gui" : given.front());
  // Lets desktops match the window to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("cfgcodec-gui"));
  const std::optional<std::u16string> startFile = cfgcodec::StartFileArgument(Arguments(given));
  return cfgcodec::RunStartUp<TApplication, TForm1>(application, Form1, [&](TForm1& form) {
    if (startFile) form.OpenStartFile(*startFile);
  });
}
