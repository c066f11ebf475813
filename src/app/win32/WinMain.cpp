// The window program on Windows: the application object first, as the class
// library's own start would make it, then the shared start-up sequence. The
// entry arguments are not read; the show command reaches the main window
// through the process's start-up information.
#include <windows.h>

#include "cfgcodec/ui/StartUp.h"
#include "cfgcodec/ui/win32/Application.h"
#include "cfgcodec/ui/win32/Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  TApplication application;
  return cfgcodec::RunStartUp(application, Form1);
}
