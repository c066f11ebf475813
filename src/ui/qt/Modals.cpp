// Qt's message box and file dialog as the default modal parts, and the switch
// that lets tests replace them.
#include "cfgcodec/ui/qt/Modals.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "cfgcodec/ui/Text.h"

namespace cfgcodec {

namespace {

class QtModals final : public Modals {
 public:
  void ShowMessage(MessageIcon icon, const QString& caption, const QString& text) override {
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    caption, text, QMessageBox::Ok);
    // Paths are shown as they are; a "<" in one must not turn the text into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }

  std::optional<QString> OpenFile(const FileOpenRequest& request) override {
    QFileDialog dialog(request.owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chosen file need not exist: the next action click tests it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(request.defaultFolder);
    dialog.setDefaultSuffix(DefaultSuffixFor(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
  }
};

QtModals& QtModalsInstance() {
  static QtModals instance;
  return instance;
}

}  // namespace

Modals& CurrentModals() { return ModalSeam<Modals>::Current(QtModalsInstance()); }

QString DefaultSuffixFor(const QString& defaultExtension) {
  return QString::fromStdU16String(cfgcodec::DefaultSuffixFor(defaultExtension.toStdU16String()));
}

}  // namespace cfgcodec
