// The window program's start-up sequence. Whatever escapes it is shown once
// in the error box and the program still ends with 0; the event loop is not
// entered after a failure.
#pragma once

#include <QString>

#include "ui/Application.h"
#include "ui/Exceptions.h"

namespace cfgcodec {

// Throws an Exception naming CFGCODEC_KEY when it is set to something that is
// not a key, so that a bad setting stops the program before its window opens
// instead of making every action fail without a word.
void RequireUsableScrambleKey();

// Reports a start-up failure; a failure to show it is swallowed, since the
// exit code stays 0 whatever happens.
void ShowStartUpFailure(const Exception& error) noexcept;

// Runs the application with a main window of class Form stored in `mainForm`.
// Always returns 0.
template <class Form>
int RunStartUp(Form*& mainForm) {
  try {
    Application->Initialize();
    RequireUsableScrambleKey();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(mainForm);
    Application->Run();
  } catch (const Exception& error) {
    ShowStartUpFailure(error);
  } catch (...) {
    // Nothing of a foreign object is shown: it may carry no readable text.
    ShowStartUpFailure(Exception(QString()));
  }
  return 0;
}

}  // namespace cfgcodec
