// The window program on Windows: the application object first, as the class
// library's own start would make it, then the shared start-up sequence, with
// the file given as the one argument ("Open with") put into its panel. The
// show command reaches the main window through the process's start-up
// information.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/win32/Application.h"
#include "cfgcodec/ui/win32/Main.h"

namespace {

// The arguments after the program's name, split by the system's rules.
std::vector<std::u16string> Arguments() {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> split(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                              &::LocalFree);
  std::vector<std::u16string> arguments;
  if (!split) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring argument(split.get()[i]);
    arguments.emplace_back(argument.begin(), argument.end());
  }
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  TApplication application;
  const std::optional<std::u16string> startFile = cfgcodec::StartFileArgument(Arguments());
  return cfgcodec::RunStartUp<TApplication, TForm1>(application, Form1, [&](TForm1& form) {
    if (startFile) form.OpenStartFile(*startFile);
  });
}
