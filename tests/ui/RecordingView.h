// A FormView for the shared layer's tests: a window with no toolkit that
// logs every change and box in order, answers file dialogs from a queue and
// says a file exists exactly when the test said so. Shared by the tests on
// Linux and under Wine.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cfgcodec/ui/Actions.h"

namespace cfgcodec {

struct DialogRequest {
  Panel panel;
  std::u16string defaultFolder;
  std::u16string defaultExtension;
};

class RecordingView final : public FormView {
 public:
  std::u16string PathText(Panel panel) const override { return paths[Index(panel)]; }
  void SetPathText(Panel panel, const std::u16string& text) override;
  void SetResultText(Panel panel, const std::u16string& text) override;
  void ShowWarning(const std::u16string& caption, const std::u16string& text) override;
  std::optional<std::u16string> RunFileOpenDialog(Panel panel, const std::u16string& defaultFolder,
                                                  const std::u16string& defaultExtension) override;
  std::u16string ExeName() const override { return exeName; }
  bool FileExists(const std::u16string& path) const override { return files.count(path) != 0; }
  // "/" and "\" both separate here, so real scratch paths of either system work.
  std::u16string ExtractFilePath(const std::u16string& path) const override;
  // A path with a folder part is taken as full; a bare name lies in currentFolder.
  std::u16string FullPath(const std::u16string& path) const override;

  static std::size_t Index(Panel panel) { return panel == Panel::Encoder ? 0 : 1; }

  std::u16string exeName = u"/opt/tool/cfgcodec-gui";
  std::u16string currentFolder = u"/home/user/";
  std::set<std::u16string> files;
  std::u16string paths[2];
  std::u16string results[2];
  // Every change and box in order: "path 0: ...", "result 1: ...", "warning: caption | text",
  // "dialog 1".
  std::vector<std::u16string> log;
  std::vector<DialogRequest> dialogs;
  // The next dialogs' answers; a dialog with none queued counts as cancelled.
  std::deque<std::optional<std::u16string>> answers;
  // Runs while a warning is up, to look at the view at that moment.
  std::function<void()> whileWarningShown;
};

}  // namespace cfgcodec
