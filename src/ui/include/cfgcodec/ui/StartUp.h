// The start-up sequence of both window programs, over the application object
// of either toolkit: Initialize, MainFormOnTaskBar, CreateForm, Run. Whatever
// escapes it is shown once in the error box and the program still ends with
// 0; the event loop is not entered after a failure.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/Exceptions.h"

namespace cfgcodec {

// Throws an Exception naming CFGCODEC_KEY when it is set to something that is
// not a key, so that a bad setting stops the program before its window opens
// instead of making every action fail without a word.
void RequireUsableScrambleKey();

// Reports a start-up failure; a failure to show it is swallowed, since the
// exit code stays 0 whatever happens.
void ShowStartUpFailure(ErrorReporter& reporter, const Exception& error) noexcept;

// The file the window program is to open ("Open with"): its one argument,
// after an optional leading "--" that lets a name start with "-". Every
// argument is a file name, whatever it starts with. None, or more than one,
// is no file: the window starts as designed.
std::optional<std::u16string> StartFileArgument(const std::vector<std::u16string>& arguments);

// Runs `application` with a main window of class Form stored in `mainForm`;
// `prepare`, when given, gets the main window once it is made and before it
// shows. Always returns 0. App is either window's TApplication.
template <class App, class Form>
int RunStartUp(App& application, Form*& mainForm, const std::function<void(Form&)>& prepare = {}) {
  try {
    TakeProgramEnvironment();
    application.Initialize();
    RequireUsableScrambleKey();
    application.MainFormOnTaskBar = true;
    application.CreateForm(mainForm);
    if (prepare && mainForm != nullptr) prepare(*mainForm);
    application.Run();
  } catch (const Exception& error) {
    ShowStartUpFailure(application, error);
  } catch (...) {
    // Nothing of a foreign object is shown: it may carry no readable text.
    ShowStartUpFailure(application, Exception(std::u16string()));
  }
  return 0;
}

}  // namespace cfgcodec
