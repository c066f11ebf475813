// The program's window on Qt Widgets: an encoder panel and a decoder panel.
// Each has a read-only path field, a Browser button that fills it from a
// file-open dialog, an action button that writes the result beside the input
// under a fixed name, and a label that shows where the output went; a file
// dropped anywhere on a panel goes into its field. What the buttons and drops
// do is the shared layer's (cfgcodec/ui/Actions.h); this is only the widgets
// bound to it.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "cfgcodec/ui/Actions.h"
#include "cfgcodec/ui/qt/FileOpenDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, made from Main.ui and owned by the window.
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* btnEncoder = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* btnDecoder = nullptr;
  QPushButton* btnBrowserDecode = nullptr;
  TFileOpenDialog FileOpenDialog1;
  TFileOpenDialog FileOpenDialog2;
  QPushButton* butBrowerEncode = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;

  // The codec calls behind the two action buttons: true when the output now
  // holds the result. They start as the codec's own; a test puts a stand-in
  // here to make an action fail in ways no real file can, such as throwing.
  using CodecOperation = cfgcodec::CodecOperation;
  CodecOperation EncoderOperation;
  CodecOperation DecoderOperation;

  // Click handlers. They are plain member functions, not slots, so that the
  // only way to wire one is through ConnectHandler and its exception guard.
  // Encodes the file named in Edit1 to ConfigEncoder.ini beside it.
  void btnEncoderClick(QObject* Sender);
  // Decodes the file named in Edit2 to ConfigDecoder.ini beside it.
  void btnDecoderClick(QObject* Sender);
  // Lets the user pick the decoder's input into Edit2.
  void btnBrowserDecodeClick(QObject* Sender);
  // Lets the user pick the encoder's input into Edit1.
  void butBrowerEncodeClick(QObject* Sender);

  // The file the program was started with goes into the panel that fits it
  // (cfgcodec::ApplyStartFile).
  void OpenStartFile(const std::u16string& path);

 protected:
  // The drags and drops of every control of both panels.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The panel a control belongs to; nothing for the window itself.
  std::optional<cfgcodec::Panel> PanelOf(const QObject* control) const;
};

// The main window while the application runs; null before it is made.
extern TForm1* Form1;
