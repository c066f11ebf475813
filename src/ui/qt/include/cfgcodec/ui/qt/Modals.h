// The modal parts of the window layer behind one seam: the message box and
// the file-open dialog. The program shows Qt's own; tests install answers of
// their own so that nothing waits for a person.
#pragma once

#include <QString>

#include <optional>

#include "cfgcodec/ui/ModalSeam.h"

class QWidget;

namespace cfgcodec {

enum class MessageIcon {
  None,  // the warning of a missing input: text, caption and OK only
  Stop,  // the error box that reports an exception
};

using FileOpenRequest = BasicFileOpenRequest<QWidget*, QString>;

class Modals {
 public:
  virtual ~Modals() = default;

  // A box with `text`, `caption` and one OK button, modal to the whole
  // application; returns once it is dismissed.
  virtual void ShowMessage(MessageIcon icon, const QString& caption, const QString& text) = 0;

  // The full path of the file the user confirmed, nothing when cancelled.
  virtual std::optional<QString> OpenFile(const FileOpenRequest& request) = 0;
};

// The implementation in use: Qt's boxes and dialogs unless one is installed.
Modals& CurrentModals();

// Puts a replacement in use for the lifetime of this object.
using ScopedModals = ScopedModalsOf<Modals>;

// Qt's default-suffix form of a default extension: "*.ini" and ".ini" both
// become "ini", so that a typed "name" is completed to "name.ini".
QString DefaultSuffixFor(const QString& defaultExtension);

}  // namespace cfgcodec
