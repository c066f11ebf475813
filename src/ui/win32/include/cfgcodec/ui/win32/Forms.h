// The base of the native window's forms: one top-level window with a client
// area of a designed size at 96 dpi, scaled to the density of its monitor. Its
// window procedure is the boundary no C++ exception passes: whatever a
// message handler throws is reported by the shared error policy and the
// message counts as handled.
#pragma once

#include <windows.h>

#include "cfgcodec/ui/win32/Handles.h"

class TForm {
 public:
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return m_handle.get(); }
  // The dots per inch the form is laid out for now.
  int Dpi() const { return m_dpi; }

 protected:
  TForm() = default;

  // Registers `className` once per process and makes the window, hidden,
  // with a client area of `clientWidth` x `clientHeight` at 96 dpi scaled to
  // its monitor. Called from the derived constructor, so the derived
  // WindowProc already answers the first messages. Throws an Exception when
  // the system refuses.
  void CreateHandle(const wchar_t* className, const wchar_t* caption, int clientWidth,
                    int clientHeight);

  // Destroys the window and its controls now. A derived form calls it in its
  // destructor, while its own members (fonts) still live.
  void DestroyHandle() noexcept;

  // A message of this window. The default is the system's handling, with
  // the close of the main form ending the message loop.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK DispatchToForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  cfgcodec::win32::WindowHandle m_handle;
  int m_dpi = 96;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
};
