// Recording modal parts for the window tests.
#include "RecordingModals.h"

namespace cfgcodec {

void RecordingModals::ShowMessage(MessageIcon icon, const QString& caption, const QString& text) {
  messages.push_back({icon, caption, text});
  // Called after recording, so the callback already finds this box last in `messages`.
  if (whileMessageShown) whileMessageShown();
}

std::optional<QString> RecordingModals::OpenFile(const FileOpenRequest& request) {
  dialogs.push_back(request);
  if (m_answers.empty()) return std::nullopt;
  const QueuedAnswer answer = m_answers.front();
  m_answers.pop_front();
  // A queued Cancel is used up like a path, so the next dialog gets the answer behind it.
  if (!answer.confirmed) return std::nullopt;
  return answer.path;
}

}  // namespace cfgcodec
