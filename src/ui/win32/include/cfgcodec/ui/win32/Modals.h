// The modal parts of the native window behind one seam: the message box and
// the item-based file-open dialog. The program shows the system's; tests
// install answers of their own so that nothing waits for a person.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "cfgcodec/ui/ModalSeam.h"

namespace cfgcodec::win32 {

struct MessageRequest {
  HWND owner = nullptr;  // the application object's hidden window
  std::wstring caption;
  std::wstring text;
  UINT style = MB_OK;    // MB_OK for the warning, MB_OK | MB_ICONSTOP for errors
};

using FileOpenRequest = BasicFileOpenRequest<HWND, std::wstring>;

class Modals {
 public:
  virtual ~Modals() = default;

  // A box with the text, caption and style, modal to the whole application;
  // returns once it is dismissed.
  virtual void ShowMessage(const MessageRequest& request) = 0;

  // The full file-system path of the file the user confirmed; nothing when
  // cancelled. Throws an Exception when the dialog cannot be shown at all.
  virtual std::optional<std::wstring> OpenFile(const FileOpenRequest& request) = 0;
};

// The implementation in use: the system's box and dialog unless one is installed.
Modals& CurrentModals();

// Puts a replacement in use for the lifetime of this object.
using ScopedModals = ScopedModalsOf<Modals>;

}  // namespace cfgcodec::win32
