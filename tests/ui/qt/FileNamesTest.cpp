// The folder part of a path and the file-exists test.
#include <QTest>

#include <filesystem>
#include <memory>

#include "FileNames.h"
#include "RecordingModals.h"
#include "TempDir.h"

using namespace cfgcodec;

// Checks two path helpers in different ways: ExtractFilePath is compared as pure text, on paths
// that need not exist, while FileExists is asked about real entries that the test makes in a
// scratch folder. Qt Test runs a slot once for each row of the slot of the same name ending in
// _data, and QFETCH reads the row's columns by name.
class FileNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void extractFilePath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("file in folder") << "/home/u/cfg/board.ini" << "/home/u/cfg/";
    QTest::newRow("file under root") << "/board.ini" << "/";
    QTest::newRow("ends in separator") << "/home/u/" << "/home/u/";
    // Without a separator the folder is empty, not "./", so folder plus file name gives the bare
    // name back.
    QTest::newRow("bare name") << "board.ini" << "";
    QTest::newRow("relative") << "cfg/board.ini" << "cfg/";
    QTest::newRow("empty") << "" << "";
    // The cut comes after the last '/' and nowhere else; cutting at the backslash would give
    // "/x/a\" here.
    QTest::newRow("backslash is no separator here") << "/x/a\\b.ini" << "/x/";
    QTest::newRow("colon is no separator here") << "/x/c:board.ini" << "/x/";
    QTest::newRow("outside ASCII") << u"/tmp/Prüf€/b.ini"_qs << u"/tmp/Prüf€/"_qs;
  }

  void extractFilePath() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(ExtractFilePath(path), folder);
  }

  void fileExists_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << "file" << true;
    QTest::newRow("empty file") << "empty" << true;
    QTest::newRow("link to file") << "link-to-file" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to folder") << "link-to-folder" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("missing") << "missing" << false;
    // The lookup meets a file where it needs a folder; the expected answer is a plain false, not
    // an exception.
    QTest::newRow("below a file") << "file/inner" << false;
    QTest::newRow("folder with separator") << "folder/" << false;
  }

  void fileExists() {
    QFETCH(QString, entry);
    QFETCH(bool, exists);
    TempDir dir;
    WriteBytes(dir.file("file"), ToBytes("[a]\n"));
    WriteBytes(dir.file("empty"), {});
    std::filesystem::create_directory(dir.path() / "folder");
    std::filesystem::create_symlink(dir.path() / "file", dir.path() / "link-to-file");
    std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "link-to-folder");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    const QString path = QString::fromStdString(dir.path().string()) + u'/' + entry;
    QCOMPARE(FileExists(path), exists);
  }

  void emptyPathIsNoFile() { QVERIFY(!FileExists(QString())); }
};

CFGCODEC_QTEST_MAIN(FileNamesTest)
#include "FileNamesTest.moc"
