// The program's native window: an encoder panel and a decoder panel, laid
// out as designed at 96 dpi (Layout.h gives the numbers, the window classes
// and the control IDs) and scaled to the monitor's density. What the buttons
// do is the shared layer's (cfgcodec/ui/Actions.h); this is only the controls
// bound to it.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "cfgcodec/ui/Actions.h"
#include "cfgcodec/ui/win32/FileOpenDialog.h"
#include "cfgcodec/ui/win32/Forms.h"
#include "cfgcodec/ui/win32/Handles.h"

class TForm1 final : public TForm {
 public:
  TForm1();
  ~TForm1() override;

  // The controls, child windows owned by the window.
  HWND GroupBox1 = nullptr;
  HWND Edit1 = nullptr;
  HWND btnEncoder = nullptr;
  HWND GroupBox2 = nullptr;
  HWND Edit2 = nullptr;
  HWND btnDecoder = nullptr;
  HWND btnBrowserDecode = nullptr;
  TFileOpenDialog FileOpenDialog1;
  TFileOpenDialog FileOpenDialog2;
  HWND butBrowerEncode = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;

  // The codec calls behind the two action buttons. They start as the
  // codec's own; a test puts a stand-in here to make an action fail in ways
  // no real file can, such as throwing.
  cfgcodec::CodecOperation EncoderOperation;
  cfgcodec::CodecOperation DecoderOperation;

  // Click handlers, reached through the window procedure and its guard.
  // Encodes the file named in Edit1 to ConfigEncoder.ini beside it.
  void btnEncoderClick(HWND Sender);
  // Decodes the file named in Edit2 to ConfigDecoder.ini beside it.
  void btnDecoderClick(HWND Sender);
  // Lets the user pick the decoder's input into Edit2.
  void btnBrowserDecodeClick(HWND Sender);
  // Lets the user pick the encoder's input into Edit1.
  void butBrowerEncodeClick(HWND Sender);
  // Files dropped on the window: one file on a panel goes into its field.
  // Gives the list back to the system.
  void FormDropFiles(HDROP Drop);

  // The file the program was started with goes into the panel that fits it
  // (cfgcodec::ApplyStartFile).
  void OpenStartFile(const std::u16string& path);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class View;

  void CreateControls();
  // Fonts, places and sizes for the form's current density.
  void Layout();

  cfgcodec::win32::FontHandle m_font;
  cfgcodec::win32::FontHandle m_actionFont;
  HWND m_lastFocus = nullptr;
};

// The main window while the application runs; null before it is made.
extern TForm1* Form1;
