// The Qt window's widgets bound to the shared actions: the look comes from
// Main.ui, the behaviour from cfgcodec/ui/Actions.h.
#include "cfgcodec/ui/qt/Main.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <vector>

#include "FileNames.h"
#include "cfgcodec/ui/Texts.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/HandlerGuard.h"
#include "cfgcodec/ui/qt/Modals.h"
#include "ui_Main.h"

TForm1* Form1 = nullptr;

namespace {

using cfgcodec::Panel;

// Character heights in pixels; a form description can only hold point sizes.
constexpr int kWindowFontPixels = 10;
constexpr int kActionButtonFontPixels = 13;

void SetPixelHeight(QWidget& widget, int pixels) {
  QFont font = widget.font();
  font.setPixelSize(pixels);
  widget.setFont(font);
}

// A single-line edit is as high as its font needs; the designed height only
// stands until then.
void FitHeightToFont(QLineEdit& edit) { edit.resize(edit.width(), edit.sizeHint().height()); }

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// A drag's items: each URL's local path, nothing for one that is no local
// file; plain text or other data without URLs is no item at all.
cfgcodec::DroppedItems DroppedItemsOf(const QMimeData* data) {
  cfgcodec::DroppedItems items;
  if (data == nullptr || !data->hasUrls()) return items;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) items.push_back(url.toLocalFile().toStdU16String());
    else items.emplace_back(std::nullopt);
  }
  return items;
}

void Describe(QWidget& control, const char16_t* name, const char16_t* description) {
  if (name != nullptr) control.setAccessibleName(Q(name));
  control.setAccessibleDescription(Q(description));
}

// The window's widgets as the shared actions see them.
class QtFormView final : public cfgcodec::FormView {
 public:
  explicit QtFormView(TForm1& form) : m_form(form) {}

  std::u16string PathText(Panel panel) const override { return Edit(panel).text().toStdU16String(); }

  void SetPathText(Panel panel, const std::u16string& text) override { Edit(panel).setText(Q(text)); }

  // A label is as large as its text, so a two-line result is never clipped.
  void SetResultText(Panel panel, const std::u16string& text) override {
    QLabel& label = panel == Panel::Encoder ? *m_form.Label1 : *m_form.Label2;
    label.setText(Q(text));
    label.adjustSize();
    // The label's name is its text: a screen reader hears the new result.
    QAccessibleEvent changed(&label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }

  void ShowWarning(const std::u16string& caption, const std::u16string& text) override {
    cfgcodec::CurrentModals().ShowMessage(cfgcodec::MessageIcon::None, Q(caption), Q(text));
  }

  std::optional<std::u16string> RunFileOpenDialog(Panel panel, const std::u16string& defaultFolder,
                                                  const std::u16string& defaultExtension) override {
    TFileOpenDialog& dialog = panel == Panel::Encoder ? m_form.FileOpenDialog1 : m_form.FileOpenDialog2;
    dialog.DefaultFolder = Q(defaultFolder);
    // The encoder's dialog is never given one; the decoder's keeps "*.ini".
    if (!defaultExtension.empty()) dialog.DefaultExtension = Q(defaultExtension);
    if (!dialog.Execute()) return std::nullopt;
    return dialog.FileName.toStdU16String();
  }

  std::u16string ExeName() const override { return Application->ExeName().toStdU16String(); }

  bool FileExists(const std::u16string& path) const override { return ::FileExists(Q(path)); }

  std::u16string ExtractFilePath(const std::u16string& path) const override {
    return ::ExtractFilePath(Q(path)).toStdU16String();
  }

  std::u16string FullPath(const std::u16string& path) const override {
    return QFileInfo(Q(path)).absoluteFilePath().toStdU16String();
  }

 private:
  QLineEdit& Edit(Panel panel) const { return panel == Panel::Encoder ? *m_form.Edit1 : *m_form.Edit2; }

  TForm1& m_form;
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      FileOpenDialog1(this),
      FileOpenDialog2(this),
      EncoderOperation(cfgcodec::DefaultOperation(Panel::Encoder)),
      DecoderOperation(cfgcodec::DefaultOperation(Panel::Decoder)) {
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

  // The captions are the shared ones, whatever the form description holds.
  setWindowTitle(Q(cfgcodec::texts::kWindowCaption));
  GroupBox1->setTitle(Q(cfgcodec::texts::kEncoderPanelCaption));
  GroupBox2->setTitle(Q(cfgcodec::texts::kDecoderPanelCaption));
  btnEncoder->setText(Q(cfgcodec::texts::kEncoderButtonCaption));
  btnDecoder->setText(Q(cfgcodec::texts::kDecoderButtonCaption));
  butBrowerEncode->setText(Q(cfgcodec::texts::kBrowserButtonCaption));
  btnBrowserDecode->setText(Q(cfgcodec::texts::kBrowserButtonCaption));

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

  namespace texts = cfgcodec::texts;
  Describe(*Edit1, texts::kEncoderPathName, texts::kEncoderPathDescription);
  Describe(*Edit2, texts::kDecoderPathName, texts::kDecoderPathDescription);
  Describe(*btnEncoder, nullptr, texts::kEncoderButtonDescription);
  Describe(*btnDecoder, nullptr, texts::kDecoderButtonDescription);
  Describe(*butBrowerEncode, nullptr, texts::kEncoderBrowserDescription);
  Describe(*btnBrowserDecode, nullptr, texts::kDecoderBrowserDescription);

  // Every control of a panel takes drops, and this window handles them: the
  // read-only edits would otherwise refuse them themselves.
  for (QGroupBox* panel : {GroupBox1, GroupBox2}) {
    std::vector<QWidget*> controls = {panel};
    for (QWidget* child : panel->findChildren<QWidget*>()) controls.push_back(child);
    for (QWidget* control : controls) {
      control->setAcceptDrops(true);
      control->installEventFilter(this);
    }
  }

  QtFormView view(*this);
  cfgcodec::ApplyStartTexts(view);
}

void TForm1::OpenStartFile(const std::u16string& path) {
  QtFormView view(*this);
  cfgcodec::ApplyStartFile(view, path);
}

std::optional<Panel> TForm1::PanelOf(const QObject* control) const {
  for (const QObject* at = control; at != nullptr && at != this; at = at->parent()) {
    if (at == GroupBox1) return Panel::Encoder;
    if (at == GroupBox2) return Panel::Decoder;
  }
  return std::nullopt;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QWidget::eventFilter(watched, event);
  const std::optional<Panel> panel = PanelOf(watched);
  if (!panel) return QWidget::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);  // QDragEnterEvent and QDragMoveEvent are drop events too
  QtFormView view(*this);
  const cfgcodec::DroppedItems items = DroppedItemsOf(drop->mimeData());
  const bool taken = type == QEvent::Drop ? cfgcodec::DropOnPanel(view, *panel, items)
                                          : cfgcodec::DroppableFile(view, items).has_value();
  if (taken) {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->ignore();
  }
  // Handled here either way: the control's own handling would paste the path
  // as text, or refuse for the whole panel.
  return true;
}

void TForm1::btnEncoderClick(QObject*) {
  QtFormView view(*this);
  cfgcodec::RunAction(view, Panel::Encoder, EncoderOperation);
}

void TForm1::btnDecoderClick(QObject*) {
  QtFormView view(*this);
  cfgcodec::RunAction(view, Panel::Decoder, DecoderOperation);
}

void TForm1::butBrowerEncodeClick(QObject*) {
  QtFormView view(*this);
  cfgcodec::RunBrowser(view, Panel::Encoder);
}

void TForm1::btnBrowserDecodeClick(QObject*) {
  QtFormView view(*this);
  cfgcodec::RunBrowser(view, Panel::Decoder);
}
