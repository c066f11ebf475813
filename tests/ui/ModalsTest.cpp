// The Qt side of the modal seam: the real message box and file dialog, shown
// offscreen and answered by a timer while they run.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include "Modals.h"
#include "RecordingModals.h"
#include "TempDir.h"

namespace {

// Runs `answer` on the first modal window of type Dialog once it is up.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> answer) {
  // The timer only fires while an event loop runs, so WhenShown is called before the blocking
  // modal call and does its work inside the loop that dialog runs. Owned by qApp, it outlives this
  // function's return.
  auto* poll = new QTimer(qApp);  // deletes itself once it has answered
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // Nothing modal yet, a modal window of another type, or one not yet visible leaves the timer
    // running, and the next tick looks again.
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopping before the answer keeps a later tick from answering twice if the answer itself
    // processes events. The timer is inside its own timeout signal here, so it is deleted later,
    // not at once; the captured answer therefore stays valid for the call below.
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

}  // namespace

class ModalsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row is one run of the slot of the same name without _data; QFETCH reads the columns by
  // these names.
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
    // The defaults differ from what the test expects: -1 is no icon value, as NoIcon is 0.
    struct Seen {
      QString caption, text;
      Qt::TextFormat format = Qt::AutoText;
      int icon = -1;
      QList<QMessageBox::StandardButton> buttons;
      Qt::WindowModality modality = Qt::NonModal;
    };
    // Stays empty if no box was ever answered, which tells that failure apart from a box with
    // wrong contents.
    std::optional<Seen> seen;
    // Capturing locals by reference relies on ShowMessage returning only after the box has closed.
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      // Everything is copied out while the box is open, because it can't be inspected after
      // ShowMessage returns.
      Seen s{box.windowTitle(), box.text(), box.textFormat(), int(box.icon()), {}, box.windowModality()};
      for (QAbstractButton* button : box.buttons()) s.buttons.push_back(box.standardButton(button));
      seen = s;
      // The click ends the box's modal loop and so lets ShowMessage return; it has to follow the
      // reads above.
      box.buttons().front()->click();
    });
    CurrentModals().ShowMessage(error ? MessageIcon::Stop : MessageIcon::None,
                                QStringLiteral("Warning!!!"), text);
    QVERIFY(seen.has_value());
    QCOMPARE(seen->caption, QStringLiteral("Warning!!!"));
    QCOMPARE(seen->text, text);
    // With AutoText, Qt could take the <b> in the path for markup and drop the tags from view.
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
    };
    std::optional<Seen> seen;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      seen = Seen{dialog.directory().absolutePath(), dialog.defaultSuffix(), dialog.fileMode(),
                  dialog.acceptMode()};
      if (confirm) {
        // The name is resolved in the dialog's current folder, giving folder + "/board.ini" below.
        // The Open button is found as a child widget, which works with Qt's own dialog but not
        // with a native one.
        dialog.selectFile(QStringLiteral("board.ini"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
      } else {
        dialog.reject();
      }
    });
    const std::optional<QString> chosen =
        CurrentModals().OpenFile(FileOpenRequest{nullptr, folder, extension});
    QVERIFY(seen.has_value());
    QCOMPARE(seen->folder, folder);
    QCOMPARE(seen->suffix, suffix);
    QCOMPARE(seen->mode, QFileDialog::AnyFile);
    QCOMPARE(seen->accept, QFileDialog::AcceptOpen);
    if (confirm)
      QCOMPARE(chosen, std::optional<QString>(folder + QStringLiteral("/board.ini")));
    else
      QCOMPARE(chosen, std::nullopt);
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

  // Each recorder is declared before the scope that installs it, so it outlives its installation.
  // The first message goes to inner; once nested ends, the second goes to outer, leaving one
  // message in each.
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
    // With both scopes ended, outer must no longer be the current one.
    QVERIFY(&CurrentModals() != &outer);
  }
};

CFGCODEC_QTEST_MAIN(ModalsTest)
#include "ModalsTest.moc"
