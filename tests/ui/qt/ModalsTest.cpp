// The Qt side of the modal seam: the real message box and file dialog, shown
// offscreen and answered from a poll while they run.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

#include "RecordingModals.h"
#include "StatePoll.h"
#include "TempDir.h"
#include "cfgcodec/ui/qt/Modals.h"

using namespace cfgcodec;

namespace {

// Answers the application's modal window of type Dialog once it is up and
// `ready` holds for it. Giving up rejects whatever dialog is up, so that the
// call that showed it returns and the test fails on what it saw.
template <class Dialog>
StatePoll WhenShown(std::function<void(Dialog&)> answer,
                    std::function<bool(Dialog&)> ready = [](Dialog&) { return true; }) {
  const auto shown = [] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
  };
  return StatePoll(
      [shown, ready] {
        Dialog* dialog = shown();
        return dialog != nullptr && ready(*dialog);
      },
      [shown, answer] { answer(*shown()); },
      [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
          dialog->reject();
      });
}

// True once the dialog's file system model, which reads folders in a thread
// of its own, has listed `name` in `folder`.
bool Lists(const QFileDialog& dialog, const QString& folder, const QString& name) {
  const auto* model = dialog.findChild<QFileSystemModel*>();
  if (model == nullptr) return false;
  const QModelIndex parent = model->index(folder);
  for (int row = 0; row < model->rowCount(parent); ++row)
    if (model->fileName(model->index(row, 0, parent)) == name) return true;
  return false;
}

}  // namespace

class ModalsTest : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxShowsTextCaptionAndOneOk_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("qtIcon");
    QTest::newRow("warning, no icon") << false << int(QMessageBox::NoIcon);
    QTest::newRow("error, stop icon") << true << int(QMessageBox::Critical);
  }

  void messageBoxShowsTextCaptionAndOneOk() {
    QFETCH(bool, error);
    QFETCH(int, qtIcon);
    // Markup in a path is shown as it stands.
    const QString text = QStringLiteral("/tmp/<b>a</b>.ini \nfile is not exist!");
    struct Seen {
      QString caption, text;
      Qt::TextFormat format = Qt::AutoText;
      int icon = -1;
      QList<QMessageBox::StandardButton> buttons;
      Qt::WindowModality modality = Qt::NonModal;
    };
    std::optional<Seen> seen;
    const StatePoll poll = WhenShown<QMessageBox>([&](QMessageBox& box) {
      Seen s{box.windowTitle(), box.text(), box.textFormat(), int(box.icon()), {}, box.windowModality()};
      for (QAbstractButton* button : box.buttons()) s.buttons.push_back(box.standardButton(button));
      seen = s;
      box.buttons().front()->click();
    });
    CurrentModals().ShowMessage(error ? MessageIcon::Stop : MessageIcon::None,
                                QStringLiteral("Warning!!!"), text);
    QVERIFY(poll.acted());
    QVERIFY(seen.has_value());
    QCOMPARE(seen->caption, QStringLiteral("Warning!!!"));
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->format, Qt::PlainText);
    QCOMPARE(seen->icon, qtIcon);
    QCOMPARE(seen->buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(seen->modality, Qt::ApplicationModal);
  }

  void fileDialogStartsInDefaultFolder_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("no extension, confirmed") << "" << "" << true;
    QTest::newRow("*.ini, confirmed") << "*.ini" << "ini" << true;
    QTest::newRow("*.ini, cancelled") << "*.ini" << "ini" << false;
  }

  void fileDialogStartsInDefaultFolder() {
    QFETCH(QString, extension);
    QFETCH(QString, suffix);
    QFETCH(bool, confirm);
    TempDir dir;
    WriteBytes(dir.file("board.ini"), ToBytes("[a]\n"));
    const QString folder = QString::fromStdString(dir.path().string());
    struct Seen {
      QString folder, suffix;
      QFileDialog::FileMode mode;
      QFileDialog::AcceptMode accept;
      bool openEnabled = false;  // the Open button, once the name was typed
      bool closedByOpen = false;
    };
    std::optional<Seen> seen;
    // Answered only once the folder is listed, so that no late listing moves
    // the selection or the name field under the answer.
    const StatePoll poll = WhenShown<QFileDialog>(
        [&](QFileDialog& dialog) {
          seen = Seen{dialog.directory().absolutePath(), dialog.defaultSuffix(),
                      dialog.fileMode(), dialog.acceptMode()};
          if (!confirm) {
            dialog.reject();
            return;
          }
          // Typed into the name field as a person would. selectFile() leaves
          // the field alone while it has the keyboard focus, and whether it
          // has it yet depends on when the platform activated the dialog.
          auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          QPushButton* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
          if (name != nullptr) name->setText(QStringLiteral("board.ini"));
          seen->openEnabled = open->isEnabled();
          open->click();
          seen->closedByOpen = !dialog.isVisible();
          // A click that did not end the dialog fails the test below, not hangs it.
          if (dialog.isVisible()) dialog.reject();
        },
        [&](QFileDialog& dialog) { return Lists(dialog, folder, QStringLiteral("board.ini")); });
    const std::optional<QString> chosen =
        CurrentModals().OpenFile(FileOpenRequest{nullptr, folder, extension});
    QVERIFY(poll.acted());
    QVERIFY(seen.has_value());
    QCOMPARE(seen->folder, folder);
    QCOMPARE(seen->suffix, suffix);
    QCOMPARE(seen->mode, QFileDialog::AnyFile);
    QCOMPARE(seen->accept, QFileDialog::AcceptOpen);
    if (confirm) {
      QVERIFY(seen->openEnabled);
      QVERIFY(seen->closedByOpen);
      QCOMPARE(chosen, std::optional<QString>(folder + QStringLiteral("/board.ini")));
    } else {
      QCOMPARE(chosen, std::nullopt);
    }
  }

  void defaultSuffix_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("pattern") << "*.ini" << "ini";
    QTest::newRow("dotted") << ".ini" << "ini";
    QTest::newRow("bare") << "ini" << "ini";
    QTest::newRow("none") << "" << "";
  }

  void defaultSuffix() {
    QFETCH(QString, extension);
    QFETCH(QString, suffix);
    QCOMPARE(DefaultSuffixFor(extension), suffix);
  }

  void installedModalsStandInUntilScopeEnds() {
    RecordingModals outer;
    {
      ScopedModals inUse(outer);
      RecordingModals inner;
      {
        ScopedModals nested(inner);
        CurrentModals().ShowMessage(MessageIcon::None, QStringLiteral("c"), QStringLiteral("t"));
      }
      CurrentModals().ShowMessage(MessageIcon::None, QStringLiteral("c"), QStringLiteral("t"));
      QCOMPARE(inner.messages.size(), 1u);
    }
    QCOMPARE(outer.messages.size(), 1u);
    QVERIFY(&CurrentModals() != &outer);
  }
};

CFGCODEC_QTEST_MAIN(ModalsTest)
#include "ModalsTest.moc"
