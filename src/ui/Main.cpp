// The window's behaviour: start texts, the two actions and the two file
// choices. Its look lives in Main.ui.
#include "ui/Main.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "ui/Application.h"
#include "ui/Common.h"
#include "codec/file/ConfigCodec.h"
#include "ui/FileNames.h"
#include "ui/HandlerGuard.h"
#include "system/IniAccess.h"
#include "ui/Modals.h"
#include "ui_Main.h"

TForm1* Form1 = nullptr;

namespace {

// Character heights in pixels; a form description can only hold point sizes.
constexpr int kWindowFontPixels = 10;
constexpr int kActionButtonFontPixels = 13;

void SetPixelHeight(QWidget& widget, int pixels) {
  QFont font = widget.font();
  font.setPixelSize(pixels);
  widget.setFont(font);
}

// A label is as large as its text, so a two-line result is never clipped.
void SetLabelCaption(QLabel& label, const QString& text) {
  label.setText(text);
  label.adjustSize();
}

// A single-line edit is as high as its font needs; the designed height only
// stands until then.
void FitHeightToFont(QLineEdit& edit) { edit.resize(edit.width(), edit.sizeHint().height()); }

// The window text as the null-terminated UTF-16 the conversion takes. Qt 6.4
// still hands it out as ushort, the same 16-bit code units.
const char16_t* TerminatedUtf16(const QString& text) {
  return reinterpret_cast<const char16_t*>(text.utf16());
}

// Closes the accessor however the action ends. An encoded input's decoded
// copy is plain text, and the accessor's destructor leaves it on disk, so an
// exception from the codec or from building the result text must not skip
// the Close.
class CloseAtScopeEnd {
 public:
  explicit CloseAtScopeEnd(IniAccessorEx& accessor) : m_accessor(accessor) {}
  ~CloseAtScopeEnd() { m_accessor.Close(); }
  CloseAtScopeEnd(const CloseAtScopeEnd&) = delete;
  CloseAtScopeEnd& operator=(const CloseAtScopeEnd&) = delete;

 private:
  IniAccessorEx& m_accessor;
};

// One action: the same steps for the encoder and the decoder panel.
void RunAction(QLabel& resultLabel, const QLineEdit& pathEdit, const QString& outputName,
               const TForm1::CodecOperation& operation) {
  // Emptied first, so that no earlier result outlives a new click.
  SetLabelCaption(resultLabel, QString());
  const QString inputPath = pathEdit.text();
  if (!FileExists(inputPath)) {
    cfgcodec::CurrentModals().ShowMessage(cfgcodec::MessageIcon::None, QStringLiteral("Warning!!!"),
                                inputPath + QStringLiteral(" \nfile is not exist!"));
    return;
  }
  const QString outputPath = ExtractFilePath(inputPath) + outputName;
  const std::string narrowInput = WideToAnsi(TerminatedUtf16(inputPath));
  const std::string narrowOutput = WideToAnsi(TerminatedUtf16(outputPath));

  // Opened on the input for the length of the action; an encoded input gets
  // its temporary decoded copy, which Close removes again.
  IniAccessorEx accessor(narrowInput.c_str());
  const CloseAtScopeEnd closer(accessor);
  if (operation(narrowInput.c_str(), narrowOutput.c_str()))
    SetLabelCaption(resultLabel, QStringLiteral("Output File:\n") + outputPath);
}

bool Encode(const char* inputPath, const char* outputPath) {
  return EncodeConfigFile(inputPath, outputPath);
}

bool Decode(const char* inputPath, const char* outputPath) {
  return DecodeConfigFile(inputPath, outputPath);
}

// The folder of the running program, where both dialogs start every time.
QString ProgramFolder() { return ExtractFilePath(Application->ExeName()); }

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      FileOpenDialog1(this),
      FileOpenDialog2(this),
      EncoderOperation(Encode),
      DecoderOperation(Decode) {
  Ui::TForm1 form;
  form.setupUi(this);
  GroupBox1 = form.GroupBox1;
  Edit1 = form.Edit1;
  btnEncoder = form.btnEncoder;
  GroupBox2 = form.GroupBox2;
  Edit2 = form.Edit2;
  btnDecoder = form.btnDecoder;
  btnBrowserDecode = form.btnBrowserDecode;
  butBrowerEncode = form.butBrowerEncode;
  Label1 = form.Label1;
  Label2 = form.Label2;

  // The window's height first: the action buttons then override theirs.
  SetPixelHeight(*this, kWindowFontPixels);
  SetPixelHeight(*btnEncoder, kActionButtonFontPixels);
  SetPixelHeight(*btnDecoder, kActionButtonFontPixels);
  FitHeightToFont(*Edit1);
  FitHeightToFont(*Edit2);

  cfgcodec::ConnectHandler(btnEncoder, &QPushButton::clicked, this, &TForm1::btnEncoderClick);
  cfgcodec::ConnectHandler(btnDecoder, &QPushButton::clicked, this, &TForm1::btnDecoderClick);
  cfgcodec::ConnectHandler(btnBrowserDecode, &QPushButton::clicked, this, &TForm1::btnBrowserDecodeClick);
  cfgcodec::ConnectHandler(butBrowerEncode, &QPushButton::clicked, this, &TForm1::butBrowerEncodeClick);

  SetLabelCaption(*Label1, QString());
  SetLabelCaption(*Label2, QString());
  Edit1->setText(ProgramFolder() + QStringLiteral("MBBIOSConfig.ini"));
  Edit2->setText(QString());
}

void TForm1::btnEncoderClick(QObject*) {
  RunAction(*Label1, *Edit1, QString::fromLatin1(cfgcodec::kEncoderOutputName), EncoderOperation);
}

void TForm1::btnDecoderClick(QObject*) {
  RunAction(*Label2, *Edit2, QString::fromLatin1(cfgcodec::kDecoderOutputName), DecoderOperation);
}

void TForm1::butBrowerEncodeClick(QObject*) {
  FileOpenDialog1.DefaultFolder = ProgramFolder();
  if (FileOpenDialog1.Execute()) Edit1->setText(FileOpenDialog1.FileName);
}

void TForm1::btnBrowserDecodeClick(QObject*) {
  FileOpenDialog2.DefaultFolder = ProgramFolder();
  FileOpenDialog2.DefaultExtension = QStringLiteral("*.ini");
  if (FileOpenDialog2.Execute()) Edit2->setText(FileOpenDialog2.FileName);
}
