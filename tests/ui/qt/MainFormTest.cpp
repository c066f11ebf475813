// The main window driven headless: its layout and start texts, both actions
// with their warnings and results, both Browser buttons, drops on the
// panels, the file it starts with and what a screen reader is told. The
// modal parts are answered by RecordingModals, so nothing waits for a person.
#include <QAccessible>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "RecordingModals.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/Main.h"

using namespace cfgcodec;

namespace {

// Follows the path in the warning and is compared exactly, including the blank before the line
// break. With an empty path the whole message is this suffix.
const QString kMissingSuffix = QStringLiteral(" \nfile is not exist!");

// fromStdString reads the bytes as UTF-8, which the test with a folder name outside ASCII depends
// on.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// absolutePath() ends without a separator here, so one is added and a file name can be appended
// directly.
QString ProgramFolder() {
  return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/';
}

// Unlike the program's own file test this is also true for a folder. It follows links, so a
// dangling link counts as absent.
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The line ends are CR LF on purpose: round trips are compared byte for byte, so a codec that
// turned them into LF would fail.
const Bytes kPlainIni = ToBytes("[Board]\r\nName=Test\r\nFan=3\r\n[Boot]\r\nOrder=1,2,3\r\n");

// What a file manager's drag carries: the files as URLs.
std::unique_ptr<QMimeData> UrlData(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// A drag entering `target` and dropped there, at its middle, as the window
// system hands them to Qt: whether each was accepted.
struct DropOutcome {
  bool enterAccepted;
  bool dropAccepted;
};

// The drop is sent even if entering was refused, so that a test sees both answers. The events keep
// only a pointer to `data`, which must therefore outlive the call.
DropOutcome DragAndDrop(QWidget* target, const QMimeData& data) {
  const QPoint middle = target->rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Starts out as refused, so that an accepted result can only come from the handling of the
  // event.
  enter.ignore();
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QCoreApplication::sendEvent(target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

}  // namespace

// The tests play the user: they pick a file through a recorded dialog or a drop, click, then read
// the edits, labels, recorded messages and folders on disk. Inputs and outputs live in m_files,
// made anew for each test; the current directory is m_workDir, kept for the whole run and checked
// for leftovers after each test. Many helpers take `encoder`, true for the upper panel (Edit1,
// Label1) and false for the lower one (Edit2, Label2), so that one test body can cover both.
class MainFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDir> m_workDir;  // the process's current directory meanwhile
  QString m_startDir;
  std::unique_ptr<TempDir> m_files;
  std::unique_ptr<RecordingModals> m_modals;
  // Refers to *m_modals, so it has to be released before the recorder is.
  std::unique_ptr<ScopedModals> m_modalsInUse;
  std::unique_ptr<TForm1> m_form;

  QPushButton* ActionButton(bool encoder) const {
    return encoder ? m_form->btnEncoder : m_form->btnDecoder;
  }
  QPushButton* BrowserButton(bool encoder) const {
    return encoder ? m_form->butBrowerEncode : m_form->btnBrowserDecode;
  }
  QLineEdit* PathEdit(bool encoder) const { return encoder ? m_form->Edit1 : m_form->Edit2; }
  QLabel* ResultLabel(bool encoder) const { return encoder ? m_form->Label1 : m_form->Label2; }
  // A panel's controls by name, as the drop tests address them.
  QWidget* PanelControl(bool encoder, const QString& which) const {
    if (which == "group box") return encoder ? m_form->GroupBox1 : m_form->GroupBox2;
    if (which == "edit") return PathEdit(encoder);
    if (which == "label") return ResultLabel(encoder);
    if (which == "action button") return ActionButton(encoder);
    // The drop tests reach this line with "Browser button"; the other names are handled above.
    return BrowserButton(encoder);
  }
  // Returned by reference so that a test can put its own callable in place of the codec. The
  // replacement lasts for one test, since init() builds a new window.
  TForm1::CodecOperation& Operation(bool encoder) const {
    return encoder ? m_form->EncoderOperation : m_form->DecoderOperation;
  }
  // The output lands in the folder of the input under this fixed name, whatever the input is
  // called: board.ini and sealed.ini both become ConfigEncoder.ini in the encoder panel.
  static QString OutputName(bool encoder) {
    return encoder ? QStringLiteral("ConfigEncoder.ini") : QStringLiteral("ConfigDecoder.ini");
  }

  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Puts `path` into a panel's field the way a user does: through Browser.
  void Choose(bool encoder, const QString& path) {
    // The answer has to be waiting before the click, because the dialog is asked for while the
    // click is being handled.
    m_modals->Answer(path);
    Click(BrowserButton(encoder));
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but its body
    // carries on after the call.
    QCOMPARE(PathEdit(encoder)->text(), path);
  }

  // A file in the scratch folder holding `bytes`, encoded first if asked.
  std::string MakeInput(const std::string& name, const Bytes& bytes, bool encoded) {
    const std::string path = m_files->file(name);
    if (!encoded) {
      WriteBytes(path, bytes);
      return path;
    }
    // EncodeConfigFile works from file to file, so the bytes go through a plain file first.
    const std::string plain = m_files->file(name + ".plain");
    WriteBytes(plain, bytes);
    // qFatal ends the whole run: without a valid input the results that follow would mean nothing.
    if (!EncodeConfigFile(plain.c_str(), path.c_str())) qFatal("could not encode a test input");
    // Several tests compare the complete listing of the scratch folder, for instance with just
    // "sealed.ini", so the helper file must not stay.
    std::filesystem::remove(plain);
    return path;
  }

 private slots:
  // Qt Test calls this once before the first test and cleanupTestCase once after the last, while
  // init and cleanup run around every test and every data row.
  void initTestCase() {
    // Encoded inputs leave a temporary copy in the current directory while an
    // action runs; a folder of our own shows any that stays behind.
    m_startDir = QDir::currentPath();
    m_workDir = std::make_unique<TempDir>();
    QVERIFY(QDir::setCurrent(Q(m_workDir->path().string())));
  }

  void cleanupTestCase() {
    // The process leaves the folder before its TempDir is released, so that the current directory
    // is not one that is going away.
    QDir::setCurrent(m_startDir);
    m_workDir.reset();
  }

  // The recorder is in use before the window is built, so a box raised during construction would
  // be recorded too.
  void init() {
    m_files = std::make_unique<TempDir>();
    m_modals = std::make_unique<RecordingModals>();
    m_modalsInUse = std::make_unique<ScopedModals>(*m_modals);
    m_form = std::make_unique<TForm1>();
  }

  void cleanup() {
    // Released in the reverse order of init(): the window while its modals can still answer, then
    // the ScopedModals that refers to the recorder, then the recorder itself.
    m_form.reset();
    m_modalsInUse.reset();
    m_modals.reset();
    m_files.reset();
    // A leftover is removed before it is reported, so that it fails only the
    // test that left it.
    const std::vector<std::string> left = m_workDir->entries();
    for (const std::string& name : left) std::filesystem::remove_all(m_workDir->path() / name);
    QVERIFY2(left.empty(), ("left in the current directory: " + EntriesText(left)).c_str());
  }

  void windowMatchesTheDesign() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_form->size(), QSize(618, 400));
    // family() returns the family that was asked for, not the one the system found, so this also
    // holds on a machine without Tahoma.
    QCOMPARE(m_form->font().family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font set in points, so these checks also prove that the sizes are
    // given in pixels.
    QCOMPARE(m_form->font().pixelSize(), 10);
    QCOMPARE(m_form->btnEncoder->font().pixelSize(), 13);
    QCOMPARE(m_form->btnDecoder->font().pixelSize(), 13);
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_form->Edit1, m_form->Edit2, m_form->Label1, m_form->Label2,
             m_form->butBrowerEncode, m_form->btnBrowserDecode, m_form->GroupBox1})
      QCOMPARE(control->font().pixelSize(), 10);
    QCOMPARE(m_form->GroupBox1->title(), QStringLiteral("Encoder File"));
    QCOMPARE(m_form->GroupBox2->title(), QStringLiteral("DEcoder File"));
    QCOMPARE(m_form->btnEncoder->text(), QStringLiteral("Encoder"));
    QCOMPARE(m_form->btnDecoder->text(), QStringLiteral("Decoder"));
    QCOMPARE(m_form->butBrowerEncode->text(), QStringLiteral("Browser"));
    QCOMPARE(m_form->btnBrowserDecode->text(), QStringLiteral("Browser"));
    for (QLineEdit* edit : {m_form->Edit1, m_form->Edit2}) {
      QVERIFY(edit->isReadOnly());
      // The height follows the font instead of the designed 33, which is why the position test
      // below compares only the width of an edit.
      QCOMPARE(edit->height(), edit->sizeHint().height());
    }
    for (QLabel* label : {m_form->Label1, m_form->Label2}) {
      // As plain text, a path that contains something like <b> is shown as it is and not read as
      // markup.
      QCOMPARE(label->textFormat(), Qt::PlainText);
      // Without wrapping, a long path stays on one line and the label has to grow in width for it.
      QVERIFY(!label->wordWrap());
    }
  }

  // The rectangles are x, y, width and height relative to the parent. GroupBox1 runs from 8 to 177
  // down the window and GroupBox2 starts at 200, which leaves a gap of 23 pixels.
  void controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QRect>("designed");
    QTest::newRow("GroupBox1") << "GroupBox1" << "TForm1" << QRect(8, 8, 585, 169);
    QTest::newRow("GroupBox2") << "GroupBox2" << "TForm1" << QRect(8, 200, 585, 169);
    QTest::newRow("Edit1") << "Edit1" << "GroupBox1" << QRect(11, 44, 450, 33);
    QTest::newRow("btnEncoder") << "btnEncoder" << "GroupBox1" << QRect(407, 120, 162, 41);
    QTest::newRow("butBrowerEncode") << "butBrowerEncode" << "GroupBox1" << QRect(502, 43, 60, 22);
    QTest::newRow("Label1") << "Label1" << "GroupBox1" << QRect(16, 128, 28, 12);
    QTest::newRow("Edit2") << "Edit2" << "GroupBox2" << QRect(19, 40, 450, 33);
    QTest::newRow("btnDecoder") << "btnDecoder" << "GroupBox2" << QRect(404, 126, 165, 41);
    QTest::newRow("btnBrowserDecode") << "btnBrowserDecode" << "GroupBox2" << QRect(498, 40, 62, 25);
    QTest::newRow("Label2") << "Label2" << "GroupBox2" << QRect(16, 120, 28, 12);
  }

  void controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QString, panel);
    QFETCH(QRect, designed);
    // findChild searches all levels by object name, so each control listed in the rows needs its
    // member name as its objectName.
    const auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // The rows for the two group boxes expect "TForm1", so the window needs its object name as
    // well.
    QCOMPARE(control->parentWidget()->objectName(), panel);
    QCOMPARE(control->pos(), designed.topLeft());
    // Edits take their font's height and labels their text's size; the
    // designed size holds for everything else.
    if (qobject_cast<const QLineEdit*>(control) != nullptr)
      QCOMPARE(control->width(), designed.width());
    else if (qobject_cast<const QLabel*>(control) == nullptr)
      QCOMPARE(control->size(), designed.size());
  }

  void startTextsAndFocus() {
    // The encoder's field is filled in advance with a path beside the program, whether or not such
    // a file exists; the decoder's starts empty.
    QCOMPARE(m_form->Edit1->text(), ProgramFolder() + QStringLiteral("MBBIOSConfig.ini"));
    QCOMPARE(m_form->Edit2->text(), QString());
    QCOMPARE(m_form->Label1->text(), QString());
    QCOMPARE(m_form->Label2->text(), QString());

    m_form->show();
    m_form->activateWindow();
    // focusWidget() is null until a window of the program is active, so the focus cannot be
    // checked right after show().
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QCOMPARE(QApplication::focusWidget(), m_form->Edit1);
  }

  void tabVisitsControlsInDesignedOrder() {
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The order is not the one on screen: butBrowerEncode sits at y 43, above btnEncoder at y 120,
    // yet Tab reaches the action button first.
    const std::vector<QWidget*> expected{m_form->Edit1,     m_form->btnEncoder,
                                         m_form->butBrowerEncode, m_form->Edit2,
                                         m_form->btnDecoder, m_form->btnBrowserDecode};
    QCOMPARE(QApplication::focusWidget(), expected.front());
    // Six controls take six Tabs. At i = 6 the index 6 % 6 is 0, so the last Tab must lead from
    // btnBrowserDecode back to Edit1.
    for (std::size_t i = 1; i <= expected.size(); ++i) {
      // The key goes to whatever has the focus now, so each step starts where the previous one
      // ended.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), expected[i % expected.size()]);
    }
  }

  void decoderClickRightAfterStartWarnsOfEmptyPath() {
    Click(m_form->btnDecoder);
    QCOMPARE(m_modals->messages.size(), 1u);
    // The warning carries no icon, unlike the Stop box that reports an exception from a handler.
    QCOMPARE(m_modals->messages[0].icon, MessageIcon::None);
    QCOMPARE(m_modals->messages[0].caption, QStringLiteral("Warning!!!"));
    // Edit2 is empty at the start, so nothing stands before the blank and the line break.
    QCOMPARE(m_modals->messages[0].text, QStringLiteral(" \nfile is not exist!"));
    QCOMPARE(m_form->Label2->text(), QString());
  }

  void encoderClickWithoutDefaultInputWarnsWithItsFullPath() {
    const QString defaultInput = ProgramFolder() + QStringLiteral("MBBIOSConfig.ini");
    // A file of that name beside the test program would be encoded and no warning would come, so
    // the test states this condition first.
    QVERIFY2(!QFileInfo::exists(defaultInput), "the test needs no input beside the program");
    Click(m_form->btnEncoder);
    QCOMPARE(m_modals->messages.size(), 1u);
    QCOMPARE(m_modals->messages[0].caption, QStringLiteral("Warning!!!"));
    QCOMPARE(m_modals->messages[0].text, defaultInput + kMissingSuffix);
    // The output would go beside the input, which here is the program folder and not the scratch
    // folder that is thrown away.
    QVERIFY(!QFileInfo::exists(ProgramFolder() + QStringLiteral("ConfigEncoder.ini")));
    QCOMPARE(m_form->Label1->text(), QString());
  }

  void inputThatIsNoFileGetsTheWarning_data() {
    QTest::addColumn<bool>("encoder");
    QTest::addColumn<QString>("kind");
    // Two panels times three kinds give six rows, named like "encoder, folder".
    for (const bool encoder : {true, false}) {
      for (const char* kind : {"missing file", "folder", "dangling link"}) {
        QTest::addRow("%s, %s", encoder ? "encoder" : "decoder", kind) << encoder << kind;
      }
    }
  }

  void inputThatIsNoFileGetsTheWarning() {
    QFETCH(bool, encoder);
    QFETCH(QString, kind);
    // For "missing file" nothing is created at this path; the other two kinds put a folder or a
    // link there.
    std::string path = m_files->file("input.ini");
    if (kind == "folder") {
      std::filesystem::create_directory(path);
    } else if (kind == "dangling link") {
      // The target gone.ini is not created, so the link itself exists but leads nowhere.
      std::filesystem::create_symlink(m_files->file("gone.ini"), path);
    }
    Choose(encoder, Q(path));
    Click(ActionButton(encoder));
    QCOMPARE(m_modals->messages.size(), 1u);
    QCOMPARE(m_modals->messages[0].caption, QStringLiteral("Warning!!!"));
    QCOMPARE(m_modals->messages[0].text, Q(path) + kMissingSuffix);
    // A refused input must not leave an output file, not even an empty one.
    QVERIFY(!Exists(m_files->file(OutputName(encoder).toStdString())));
    QCOMPARE(ResultLabel(encoder)->text(), QString());
  }

  void successShowsOutputThenVanishedInputEmptiesLabel() {
    const std::string input = MakeInput("board.ini", kPlainIni, false);
    Choose(true, Q(input));
    Click(m_form->btnEncoder);
    QVERIFY(m_modals->messages.empty());
    const QString output = Q(m_files->file("ConfigEncoder.ini"));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("Output File:\n") + output);
    // The label grows to show both lines.
    QVERIFY(m_form->Label1->height() >= 2 * QFontMetrics(m_form->Label1->font()).height());
    // The designed label is 28 by 12 pixels, far too small for a path, so without growing it would
    // cut the text off.
    QVERIFY(m_form->Label1->width() >= QFontMetrics(m_form->Label1->font()).horizontalAdvance(output));
    const std::string decoded = m_files->file("check.ini");
    // Decoding the output again proves its content; that the file exists would say little about
    // what is in it.
    QVERIFY(DecodeConfigFile(output.toStdString().c_str(), decoded.c_str()));
    QCOMPARE(ReadBytes(decoded), kPlainIni);

    std::filesystem::remove(input);
    // Starts as a text that no label has, so that an empty string afterwards proves both that the
    // hook ran and that the label was empty.
    QString labelWhileWarning = QStringLiteral("not shown");
    // Runs while the warning is up. The old result must be gone by then, not only after the box is
    // closed, or the user would see a warning next to a stale output path.
    m_modals->whileMessageShown = [&] { labelWhileWarning = m_form->Label1->text(); };
    Click(m_form->btnEncoder);
    QCOMPARE(m_modals->messages.size(), 1u);
    QCOMPARE(m_modals->messages[0].text, Q(input) + kMissingSuffix);
    QCOMPARE(labelWhileWarning, QString());
    QCOMPARE(m_form->Label1->text(), QString());
  }

  void encodedInputDecodesBackThroughDecoderPanel() {
    const std::string plain = MakeInput("board.ini", kPlainIni, false);
    Choose(true, Q(plain));
    Click(m_form->btnEncoder);
    const std::string encoded = m_files->file("ConfigEncoder.ini");
    QVERIFY(Exists(encoded));

    // The encoder's output becomes the decoder's input in the same folder; the two output names
    // differ, so neither file overwrites the other.
    Choose(false, Q(encoded));
    Click(m_form->btnDecoder);
    QVERIFY(m_modals->messages.empty());
    const std::string output = m_files->file("ConfigDecoder.ini");
    QCOMPARE(m_form->Label2->text(), QStringLiteral("Output File:\n") + Q(output));
    QCOMPARE(ReadBytes(output), kPlainIni);
    // The encoder's result stays: one panel's click leaves the other alone.
    QCOMPARE(m_form->Label1->text(), QStringLiteral("Output File:\n") + Q(encoded));
  }

  void temporaryCopyOfEncodedInputIsGoneAfterAction_data() {
    QTest::addColumn<bool>("encoder");
    QTest::newRow("encoder") << true;
    QTest::newRow("decoder") << false;
  }

  void temporaryCopyOfEncodedInputIsGoneAfterAction() {
    QFETCH(bool, encoder);
    // The input is encoded for both rows, the encoder's too, since it is an encoded input that
    // makes an action write a temporary copy.
    const std::string input = MakeInput("sealed.ini", kPlainIni, true);
    Choose(encoder, Q(input));
    Click(ActionButton(encoder));
    QVERIFY(Exists(m_files->file(OutputName(encoder).toStdString())));
    // section(u'\n', 0, 0) is the first line alone; the path on the second line is covered by
    // other tests.
    QCOMPARE(ResultLabel(encoder)->text().section(u'\n', 0, 0), QStringLiteral("Output File:"));
    QCOMPARE(m_workDir->entries(), std::vector<std::string>{});
    // The complete list is compared, so a stray file beside the input fails the test as surely as
    // one in the current directory.
    QCOMPARE(m_files->entries(), (std::vector<std::string>{OutputName(encoder).toStdString(), "sealed.ini"}));
  }

  void actionThatThrowsStillRemovesTemporaryCopy_data() {
    QTest::addColumn<bool>("encoder");
    QTest::newRow("encoder") << true;
    QTest::newRow("decoder") << false;
  }

  // The codec running out of memory midway: the handler guard reports it, and
  // the plain-text copy of the encoded input must be gone all the same.
  void actionThatThrowsStillRemovesTemporaryCopy() {
    QFETCH(bool, encoder);
    const std::string input = MakeInput("sealed.ini", kPlainIni, true);
    Choose(encoder, Q(input));
    // The copy carries the input's name with ".IAE" added and lies in the current directory, not
    // beside the input.
    const std::string copy = m_workDir->file("sealed.ini.IAE");
    bool copyWhileRunning = false;
    // The lambda refers to locals of this test, which is sound because it runs inside the Click
    // below while they are alive.
    Operation(encoder) = [&](const char*, const char*) -> bool {
      // Noted before the throw, the one moment at which the test can look while the action is
      // still running.
      copyWhileRunning = Exists(copy);
      throw std::bad_alloc();
    };
    Click(ActionButton(encoder));
    // The copy was there, so its absence below is the action's doing.
    QVERIFY(copyWhileRunning);
    QCOMPARE(m_modals->messages.size(), 1u);
    QCOMPARE(m_modals->messages[0].icon, MessageIcon::Stop);
    QCOMPARE(m_modals->messages[0].text, QStringLiteral("Out of memory"));
    // The throw comes before any result is known, so the label must not announce an output file.
    QCOMPARE(ResultLabel(encoder)->text(), QString());
    QVERIFY2(!Exists(copy), "the decoded copy of the input was left behind");
    QCOMPARE(m_files->entries(), std::vector<std::string>{"sealed.ini"});
  }

  void failedDecodeLeavesLabelEmptyWithoutBox_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain file") << "plain";
    QTest::newRow("checksum mismatch") << "corrupt";
    QTest::newRow("header cut short") << "short";
  }

  void failedDecodeLeavesLabelEmptyWithoutBox() {
    QFETCH(QString, kind);
    std::string input;
    if (kind == "plain") {
      input = MakeInput("board.ini", kPlainIni, false);
    } else {
      input = MakeInput("board.ini", kPlainIni, true);
      Bytes bytes = ReadBytes(input);
      // Flipping one bit of the last byte changes it whatever its value was; writing a fixed value
      // could by chance leave the file intact. The other branch keeps the first four bytes only.
      if (kind == "corrupt") bytes.back() ^= 0x01;
      else bytes.resize(4);
      WriteBytes(input, bytes);
    }
    // A result from before must not survive the failed click.
    const std::string earlier = MakeInput("earlier.ini", ToBytes("x"), true);
    // A decode that works comes first and fills Label2, so that the empty label at the end can
    // only be the failed click's doing.
    Choose(false, Q(earlier));
    Click(m_form->btnDecoder);
    QVERIFY(!m_form->Label2->text().isEmpty());
    // Both decodes write to the same name in the same folder. Without this removal the last check
    // would find the earlier output and fail.
    std::filesystem::remove(m_files->file("ConfigDecoder.ini"));

    Choose(false, Q(input));
    Click(m_form->btnDecoder);
    // A file that exists but cannot be decoded brings no warning: that box is for paths that are
    // no file, and the empty label is the sign here.
    QVERIFY(m_modals->messages.empty());
    QCOMPARE(m_form->Label2->text(), QString());
    QVERIFY(!Exists(m_files->file("ConfigDecoder.ini")));
  }

  void pathOutsideAsciiWorks() {
    // The u8 prefix keeps the name in UTF-8 whatever encoding the compiler uses for plain
    // literals. The blank in the name is tested along with the letters.
    const std::filesystem::path folder = m_files->path() / u8"Prüfstand ä€";
    std::filesystem::create_directory(folder);
    const std::string input = (folder / "board.ini").string();
    WriteBytes(input, kPlainIni);
    Choose(true, Q(input));
    Click(m_form->btnEncoder);
    const std::string output = (folder / "ConfigEncoder.ini").string();
    QCOMPARE(m_form->Label1->text(), QStringLiteral("Output File:\n") + Q(output));
    QVERIFY(Exists(output));
  }

  void cancelledDialogChangesNothing_data() {
    QTest::addColumn<bool>("encoder");
    QTest::newRow("encoder") << true;
    QTest::newRow("decoder") << false;
  }

  void cancelledDialogChangesNothing() {
    QFETCH(bool, encoder);
    const std::string plain = MakeInput("board.ini", kPlainIni, false);
    // Both panels get a path and a result first, so that a change to any of the four texts would
    // show.
    Choose(true, Q(plain));
    Click(m_form->btnEncoder);
    Choose(false, Q(m_files->file("ConfigEncoder.ini")));
    Click(m_form->btnDecoder);
    const QString edits[] = {m_form->Edit1->text(), m_form->Edit2->text()};
    const QString labels[] = {m_form->Label1->text(), m_form->Label2->text()};
    QVERIFY(!labels[0].isEmpty() && !labels[1].isEmpty());

    // An empty optional stands for a dialog closed without a choice.
    m_modals->Answer(std::nullopt);
    Click(BrowserButton(encoder));
    // Two dialogs came from the Choose calls above and the third is the cancelled one, which
    // proves that it was really opened.
    QCOMPARE(m_modals->dialogs.size(), 3u);
    QCOMPARE(m_form->Edit1->text(), edits[0]);
    QCOMPARE(m_form->Edit2->text(), edits[1]);
    QCOMPARE(m_form->Label1->text(), labels[0]);
    QCOMPARE(m_form->Label2->text(), labels[1]);
    QVERIFY(m_modals->messages.empty());
  }

  void chosenFileLeavesEarlierResultInLabel_data() {
    QTest::addColumn<bool>("encoder");
    QTest::newRow("encoder") << true;
    QTest::newRow("decoder") << false;
  }

  void chosenFileLeavesEarlierResultInLabel() {
    QFETCH(bool, encoder);
    // `!encoder` gives the encoder a plain file and the decoder an encoded one, so the action
    // succeeds in both rows.
    const std::string input = MakeInput("board.ini", kPlainIni, !encoder);
    Choose(encoder, Q(input));
    Click(ActionButton(encoder));
    const QString result = ResultLabel(encoder)->text();
    QVERIFY(!result.isEmpty());
    // Browser does not check the file: a name that does not exist is taken too.
    Choose(encoder, Q(m_files->file("not-yet-there.ini")));
    // The label tells what the last action did, so choosing another path leaves it alone; the next
    // click on the action button replaces it.
    QCOMPARE(ResultLabel(encoder)->text(), result);
    QVERIFY(m_modals->messages.empty());
  }

  void dialogsOpenInProgramFolderEveryTime_data() {
    QTest::addColumn<bool>("encoder");
    QTest::addColumn<QString>("extension");
    QTest::newRow("encoder, no default extension") << true << QString();
    // The extension is compared literally, star included.
    QTest::newRow("decoder, *.ini") << false << QStringLiteral("*.ini");
  }

  void dialogsOpenInProgramFolderEveryTime() {
    QFETCH(bool, encoder);
    QFETCH(QString, extension);
    Choose(encoder, Q(m_files->file("elsewhere.ini")));
    // The second dialog is the one that matters: after a choice in the scratch folder it must
    // still open in the program folder and not where the last file was.
    Choose(encoder, Q(m_files->file("again.ini")));
    QCOMPARE(m_modals->dialogs.size(), 2u);
    for (const FileOpenRequest& request : m_modals->dialogs) {
      QCOMPARE(request.defaultFolder, ProgramFolder());
      QCOMPARE(request.defaultExtension, extension);
      QCOMPARE(request.owner, m_form.get());
    }
  }

  // --- drops ---------------------------------------------------------------

  void droppedFileFillsThePanelsField_data() {
    QTest::addColumn<bool>("encoder");
    QTest::addColumn<QString>("where");
    for (const bool encoder : {true, false})
      for (const char* where : {"group box", "edit", "label", "action button", "Browser button"})
        QTest::addRow("%s, %s", encoder ? "encoder" : "decoder", where) << encoder << QString::fromLatin1(where);
  }

  // One local file dropped anywhere on a panel goes into that panel's field,
  // as Browser would put it; the other panel, the labels and the files stay.
  void droppedFileFillsThePanelsField() {
    QFETCH(bool, encoder);
    QFETCH(QString, where);
    const std::string input = MakeInput("board.ini", kPlainIni, !encoder);
    // The other field is compared with its own start text because the two differ: Edit1 begins
    // with the default path, Edit2 empty.
    const QString otherBefore = PathEdit(!encoder)->text();
    const auto data = UrlData({QUrl::fromLocalFile(Q(input))});
    const DropOutcome outcome = DragAndDrop(PanelControl(encoder, where), *data);
    QVERIFY(outcome.enterAccepted);
    QVERIFY(outcome.dropAccepted);
    QCOMPARE(PathEdit(encoder)->text(), Q(input));
    QCOMPARE(PathEdit(!encoder)->text(), otherBefore);
    // A read-only QLineEdit takes no dropped text by itself, so the path came through the window's
    // own drop handling, and the field must still be read-only afterwards.
    QVERIFY(PathEdit(encoder)->isReadOnly());
    QCOMPARE(ResultLabel(encoder)->text(), QString());
    QVERIFY(m_modals->messages.empty());
    QVERIFY(m_modals->dialogs.empty());
    // No output file yet: the drop has filled the field without starting the action.
    QCOMPARE(m_files->entries(), std::vector<std::string>{"board.ini"});

    // The action still runs on the button only, on the dropped file.
    Click(ActionButton(encoder));
    QVERIFY(Exists(m_files->file(OutputName(encoder).toStdString())));
  }

  void refusedDropLeavesTheFieldAlone_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"two files", "folder", "missing file", "web address", "text", "file and web address"})
      QTest::newRow(kind) << QString::fromLatin1(kind);
  }

  // A drop is taken only if it is exactly one existing local file. One good file next to a web
  // address is refused as a whole, and a path dragged as plain text does not count as a file.
  void refusedDropLeavesTheFieldAlone() {
    QFETCH(QString, kind);
    const std::string a = MakeInput("a.ini", kPlainIni, false);
    const std::string b = MakeInput("b.ini", kPlainIni, false);
    auto data = std::make_unique<QMimeData>();
    if (kind == "two files") data->setUrls({QUrl::fromLocalFile(Q(a)), QUrl::fromLocalFile(Q(b))});
    else if (kind == "folder") data->setUrls({QUrl::fromLocalFile(Q(m_files->path().string()))});
    else if (kind == "missing file") data->setUrls({QUrl::fromLocalFile(Q(m_files->file("gone.ini")))});
    else if (kind == "web address") data->setUrls({QUrl(QStringLiteral("https://example.com/a.ini"))});
    else if (kind == "file and web address")
      data->setUrls({QUrl::fromLocalFile(Q(a)), QUrl(QStringLiteral("https://example.com/a.ini"))});
    else data->setText(Q(a));
    // The same data is tried on both panels, on the group box and on the edit, since the edit
    // could answer differently from the panel around it.
    for (const bool encoder : {true, false}) {
      const QString before = PathEdit(encoder)->text();
      for (const char* where : {"group box", "edit"}) {
        const DropOutcome outcome = DragAndDrop(PanelControl(encoder, QString::fromLatin1(where)), *data);
        QVERIFY(!outcome.enterAccepted);
        QVERIFY(!outcome.dropAccepted);
        // Compared with the text from before the drops, so a field that was cleared by a refused
        // drop would fail too.
        QCOMPARE(PathEdit(encoder)->text(), before);
      }
    }
    // A refusal is silent: it shows in the drag itself and not in a box.
    QVERIFY(m_modals->messages.empty());
  }

  // --- the file the window starts with ---------------------------------------

  void startFileGoesToThePanelThatFitsIt_data() {
    QTest::addColumn<bool>("encoded");
    QTest::newRow("plain file to the encoder") << false;
    QTest::newRow("encoded file to the decoder") << true;
  }

  void startFileGoesToThePanelThatFitsIt() {
    QFETCH(bool, encoded);
    // Both rows use the same name, so only the content can decide which panel gets the file; the
    // ending .cfg gives no hint.
    const std::string input = MakeInput("given.cfg", kPlainIni, encoded);
    // A name relative to the current folder comes out as a full path.
    QVERIFY(QDir::setCurrent(Q(m_files->path().string())));
    m_form->OpenStartFile(u"given.cfg");
    // Set back before the checks, so that a failing one does not leave the process in m_files,
    // which cleanup() releases.
    QVERIFY(QDir::setCurrent(Q(m_workDir->path().string())));
    const QString start = ProgramFolder() + QStringLiteral("MBBIOSConfig.ini");
    // A plain file replaces the default path in Edit1. An encoded one goes to Edit2 and leaves
    // that default in place.
    QCOMPARE(m_form->Edit1->text(), encoded ? start : Q(input));
    QCOMPARE(m_form->Edit2->text(), encoded ? Q(input) : QString());
    QVERIFY(m_modals->messages.empty());
  }

  void missingStartFileStartsAsDesigned() {
    // OpenStartFile takes UTF-16 text, hence the conversion. A path that is no file is dropped
    // without a warning, and both fields keep their start texts.
    m_form->OpenStartFile(Q(m_files->file("gone.ini")).toStdU16String());
    QCOMPARE(m_form->Edit1->text(), ProgramFolder() + QStringLiteral("MBBIOSConfig.ini"));
    QCOMPARE(m_form->Edit2->text(), QString());
    QVERIFY(m_modals->messages.empty());
  }

  // --- what a screen reader is told ------------------------------------------

  void controlsHaveAccessibleNamesAndDescriptions_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("Edit1") << "Edit1" << "Encoder file path" << "The file to encode; drop a file here or use Browser";
    QTest::newRow("Edit2") << "Edit2" << "Decoder file path" << "The file to decode; drop a file here or use Browser";
    QTest::newRow("btnEncoder") << "btnEncoder" << "Encoder" << "Encode the file into ConfigEncoder.ini beside it";
    QTest::newRow("btnDecoder") << "btnDecoder" << "Decoder" << "Decode the file into ConfigDecoder.ini beside it";
    // Both buttons have the name "Browser", so a listener can tell them apart by the description
    // alone.
    QTest::newRow("butBrowerEncode") << "butBrowerEncode" << "Browser" << "Browse for the file to encode";
    QTest::newRow("btnBrowserDecode") << "btnBrowserDecode" << "Browser" << "Browse for the file to decode";
  }

  void controlsHaveAccessibleNamesAndDescriptions() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    auto* widget = m_form->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // Asks the interface that a screen reader uses instead of the widget's properties; for a
    // button it falls back to the visible text when no accessible name is set. Qt owns the
    // returned object, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
  }
};

// The include below brings in the meta-object code that moc makes for a Q_OBJECT class declared in
// a .cpp file; without it the test would not link.
CFGCODEC_QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
