// The window program. The application object comes first, as the class
// library's own start would make it; then the start-up sequence runs.
#include "Application.h"
#include "Main.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
  TApplication application(argc, argv);
  return RunStartUp(Form1);
}
