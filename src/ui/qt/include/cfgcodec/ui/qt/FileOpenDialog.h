// A file-open dialog component: settings made before each use, then Execute.
// What it shows goes through the modal seam (Modals.h).
#pragma once

#include <QString>

class QWidget;

class TFileOpenDialog {
 public:
  explicit TFileOpenDialog(QWidget* owner) : m_owner(owner) {}

  // The folder the dialog opens in, whatever it showed last time.
  QString DefaultFolder;
  // Handed on as written; the dialog completes a typed name with it.
  QString DefaultExtension;
  // The full path of the last confirmed file.
  QString FileName;

  // Shows the dialog; true when the user confirmed a file, which is then in
  // FileName. A cancel leaves FileName as it was.
  bool Execute();

 private:
  QWidget* m_owner;
};
