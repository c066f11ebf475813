// The application object: owns Qt's application and the windows made through
// CreateForm, runs the event loop and shows the error box. One exists per
// process, reached through the global Application while it lives.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "cfgcodec/ui/ErrorPolicy.h"

class Exception;
class QApplication;

class TApplication final : public cfgcodec::ErrorReporter {
 public:
  // Starts Qt with the program's arguments (Qt takes its own options out of
  // them) and loads the application icon when the program carries one.
  TApplication(int& argc, char** argv);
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
  void CreateForm(Form*& variable);

  // Shows the main window and runs the event loop until it is closed.
  void Run();

  // The exception's message in a modal box with the stop icon and one OK
  // button, captioned with Title().
  void ShowException(const Exception& error) override;

  // Full path of the running executable.
  QString ExeName() const;
  // The executable's file name without its folder.
  QString Title() const;
  QWidget* MainForm() const { return m_mainForm; }

 private:
  void Adopt(std::unique_ptr<QWidget> form);

  std::unique_ptr<QApplication> m_qt;  // declared first: it must outlive the forms
  std::vector<std::unique_ptr<QWidget>> m_forms;
  QWidget* m_mainForm = nullptr;
};

extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& variable) {
  variable = nullptr;
  auto form = std::make_unique<Form>();
  Form* const created = form.get();
  Adopt(std::move(form));
  variable = created;
}
