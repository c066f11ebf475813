// The recording view of the shared layer's tests.
#include "RecordingView.h"

#include "cfgcodec/platform/Paths.h"

namespace cfgcodec {

namespace {

// Gives the same 0 or 1 as the array index, so a log entry such as "path 1: " matches paths[1].
std::u16string Number(Panel panel) { return RecordingView::Index(panel) == 0 ? u"0" : u"1"; }

}  // namespace

void RecordingView::SetPathText(Panel panel, const std::u16string& text) {
  log.push_back(u"path " + Number(panel) + u": " + text);
  paths[Index(panel)] = text;
}

void RecordingView::SetResultText(Panel panel, const std::u16string& text) {
  log.push_back(u"result " + Number(panel) + u": " + text);
  results[Index(panel)] = text;
}

void RecordingView::ShowWarning(const std::u16string& caption, const std::u16string& text) {
  log.push_back(u"warning: " + caption + u" | " + text);
  // Called after the entry is logged, so the callback finds this warning already in the log. An
  // empty std::function would throw when called, hence the test.
  if (whileWarningShown) whileWarningShown();
}

std::optional<std::u16string> RecordingView::RunFileOpenDialog(Panel panel,
                                                               const std::u16string& defaultFolder,
                                                               const std::u16string& defaultExtension) {
  log.push_back(u"dialog " + Number(panel));
  dialogs.push_back({panel, defaultFolder, defaultExtension});
  // The request is recorded even when no answer is queued. A queued nullopt also cancels, but uses
  // up its place in the queue.
  if (answers.empty()) return std::nullopt;
  // Copied before pop_front, which destroys the element front refers to.
  std::optional<std::u16string> answer = answers.front();
  answers.pop_front();
  return answer;
}

std::u16string RecordingView::ExtractFilePath(const std::u16string& path) const {
  // The system's rule, so the same paths ("/in/board.ini") split under Wine.
  return std::u16string(platform::FolderPart(std::u16string_view(path)));
}

std::u16string RecordingView::FullPath(const std::u16string& path) const {
  // "board.ini" becomes "/home/user/board.ini" with the default currentFolder, while
  // "/in/board.ini" is returned unchanged. The parts are simply joined, so currentFolder must end
  // with a separator.
  return ExtractFilePath(path).empty() ? currentFolder + path : path;
}

}  // namespace cfgcodec
