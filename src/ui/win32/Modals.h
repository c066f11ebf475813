// The modal parts of the native window behind one seam: the message box and
// the item-based file-open dialog. The program shows the system's; tests
// install answers of their own so that nothing waits for a person.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace cfgcodec::win32 {

struct MessageRequest {
  HWND owner = nullptr;  // the application object's hidden window
  std::wstring caption;
  std::wstring text;
  UINT style = MB_OK;    // MB_OK for the warning, MB_OK | MB_ICONSTOP for errors
};

struct FileOpenRequest {
  HWND owner = nullptr;          // the window the dialog belongs to
  std::wstring defaultFolder;    // where the dialog opens, every time
  std::wstring defaultExtension; // as the caller wrote it, e.g. "*.ini"; empty for none
};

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

// Puts `replacement` in use for the lifetime of this object.
class ScopedModals {
 public:
  explicit ScopedModals(Modals& replacement);
  ~ScopedModals();
  ScopedModals(const ScopedModals&) = delete;
  ScopedModals& operator=(const ScopedModals&) = delete;

 private:
  Modals* m_previous;
};

}  // namespace cfgcodec::win32
