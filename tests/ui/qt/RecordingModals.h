// Test doubles for the window layer: modal parts that record what they were
// asked to show and answer file dialogs from a queue, and the main() that
// gives a Qt Test class the application object it runs under.
#pragma once

#include <QString>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "cfgcodec/ui/qt/Application.h"
#include "cfgcodec/ui/qt/Modals.h"

namespace cfgcodec {

struct ShownMessage {
  MessageIcon icon;
  QString caption;
  QString text;
};

class RecordingModals final : public Modals {
 public:
  void ShowMessage(MessageIcon icon, const QString& caption, const QString& text) override;
  std::optional<QString> OpenFile(const FileOpenRequest& request) override;

  // Queues the next dialog's answer: a path, or nothing for Cancel. A dialog
  // with no answer queued counts as cancelled.
  void Answer(const std::optional<QString>& choice) {
    m_answers.push_back({choice.has_value(), choice.value_or(QString())});
  }

  std::vector<ShownMessage> messages;
  std::vector<FileOpenRequest> dialogs;
  // Runs while a box is up, to look at the window at that moment.
  std::function<void()> whileMessageShown;

 private:
  struct QueuedAnswer {
    bool confirmed;
    QString path;
  };
  std::deque<QueuedAnswer> m_answers;
};

// Like QTEST_MAIN, with the program's own application object in place of a
// bare QApplication.
#define CFGCODEC_QTEST_MAIN(TestClass)                  \
  int main(int argc, char* argv[]) {                    \
    TApplication application(argv[0]);                  \
    TestClass test;                                     \
    return QTest::qExec(&test, argc, argv);             \
  }

}  // namespace cfgcodec
