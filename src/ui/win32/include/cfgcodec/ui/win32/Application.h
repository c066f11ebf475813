// The application object of the native window: COM for the user-interface
// thread, a hidden top-level window that owns the program's message boxes,
// the forms made through CreateForm, the message loop and the error box. One
// exists per process, reached through the global Application while it lives.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/OwnedForms.h"
#include "cfgcodec/ui/win32/Forms.h"
#include "cfgcodec/ui/win32/Handles.h"

class Exception;

class TApplication final : public cfgcodec::ErrorReporter {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Joins COM in the single-threaded apartment (the file dialogs are COM
  // objects) and loads the themed common controls.
  void Initialize();

  // The main form is an unowned top-level window, which carries its own
  // task-bar button; the hidden application window never shows. Kept for
  // the start-up sequence.
  bool MainFormOnTaskBar = false;

  // Makes a form of class Form owned by the application and stores it in
  // `variable`. The first one becomes the main form. When the constructor
  // throws, `variable` stays null and the exception passes on.
  template <class Form>
  void CreateForm(Form*& variable) {
    m_forms.Create(variable);
  }

  // Shows the main form with the show command the process was started with
  // and runs the message loop until the main form is closed. Tab and the
  // arrow keys move the focus between its controls.
  void Run();

  // The exception's message in a modal box with the stop icon and one OK
  // button, captioned with Title(), owned by Handle().
  void ShowException(const Exception& error) override;

  // Full path of the running executable.
  std::wstring ExeName() const;
  // The executable's file name without its folder and extension.
  std::wstring Title() const;
  // The hidden top-level window of the application object.
  HWND Handle() const { return m_handle.get(); }
  TForm* MainForm() const { return m_forms.Main(); }

 private:
  std::optional<cfgcodec::win32::ComApartment> m_apartment;
  cfgcodec::win32::WindowHandle m_handle;
  cfgcodec::OwnedForms<TForm> m_forms;  // destroyed before the apartment ends
};

extern TApplication* Application;
