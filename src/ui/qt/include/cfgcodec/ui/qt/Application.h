// The application object: owns Qt's application and the windows made through
// CreateForm, runs the event loop and shows the error box. One exists per
// process, reached through the global Application while it lives.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/OwnedForms.h"

class Exception;
class QApplication;

class TApplication final : public cfgcodec::ErrorReporter {
 public:
  // Starts Qt with the program's name alone and loads the application icon
  // when the program carries one. Qt never sees the program's arguments: it
  // would obey its own options among them (-platformpluginpath loads a
  // library from a folder, -platform may abort), and a file name is not an
  // option. Qt's settings come from the environment, as Qt documents.
  explicit TApplication(const char* programName);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Start-up work the platform needs before the first window; Linux needs
  // none (no per-thread component library to start).
  void Initialize();

  // Every top-level window has its own task-bar entry on Linux already, so
  // this is kept for the start-up code and changes nothing.
  bool MainFormOnTaskBar = false;

  // Makes a window of class Form owned by the application and stores it in
  // `variable`. The first one becomes the main window. When the constructor
  // throws, `variable` stays null and the exception passes on.
  template <class Form>
  void CreateForm(Form*& variable) {
    m_forms.Create(variable);
  }

  // Shows the main window and runs the event loop until it is closed.
  void Run();

  // The exception's message in a modal box with the stop icon and one OK
  // button, captioned with Title().
  void ShowException(const Exception& error) override;

  // Full path of the running executable.
  QString ExeName() const;
  // The executable's file name without its folder.
  QString Title() const;
  QWidget* MainForm() const { return m_forms.Main(); }

 private:
  // Qt keeps references to its argument count and vector for its lifetime,
  // so they are declared before it.
  std::string m_programName;
  int m_argumentCount = 1;
  std::array<char*, 2> m_arguments{};
  std::unique_ptr<QApplication> m_qt;  // declared before the forms: it must outlive them
  cfgcodec::OwnedForms<QWidget> m_forms;
};

extern TApplication* Application;
