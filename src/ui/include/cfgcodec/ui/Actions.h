// The window's behaviour, written once for both windows against FormView:
// the start texts, the two actions (Encoder, Decoder) and the two Browser
// handlers. A window implements FormView with its own widgets and calls
// these from its click handlers; nothing here knows a toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace cfgcodec {

enum class Panel { Encoder, Decoder };

// What the actions need of a window and of the system under it.
class FormView {
 public:
  // The text of the panel's path field.
  virtual std::u16string PathText(Panel panel) const = 0;
  virtual void SetPathText(Panel panel, const std::u16string& text) = 0;
  // The panel's result label; it sizes itself to the text.
  virtual void SetResultText(Panel panel, const std::u16string& text) = 0;
  // The warning box: `text`, `caption`, one OK button, no icon, owned by the
  // application object; returns once it is dismissed.
  virtual void ShowWarning(const std::u16string& caption, const std::u16string& text) = 0;
  // Runs the panel's file-open dialog, opening in `defaultFolder` every time
  // and handing `defaultExtension` ("*.ini" or empty) to it. The full path of
  // the confirmed file, nothing when cancelled.
  virtual std::optional<std::u16string> RunFileOpenDialog(Panel panel,
                                                          const std::u16string& defaultFolder,
                                                          const std::u16string& defaultExtension) = 0;
  // The full path of the running executable.
  virtual std::u16string ExeName() const = 0;
  // True when `path` names an existing entry that is not a folder.
  virtual bool FileExists(const std::u16string& path) const = 0;
  // Everything up to and including the path's last separator; empty when it has none.
  virtual std::u16string ExtractFilePath(const std::u16string& path) const = 0;

 protected:
  ~FormView() = default;
};

// The codec call behind an action button: narrow paths in, true when the
// output now holds the result.
using CodecOperation = std::function<bool(const char* inputPath, const char* outputPath)>;

// EncodeConfigFile for the encoder panel, DecodeConfigFile for the decoder's.
CodecOperation DefaultOperation(Panel panel);

// The start texts that replace whatever the window was built with: both
// labels empty, the encoder's field the program's folder with
// "MBBIOSConfig.ini", the decoder's field empty.
void ApplyStartTexts(FormView& view);

// One action click: empties the panel's label, warns of an input that names
// no file, otherwise runs `operation` from the input to the panel's fixed
// output name beside it, with an accessor open on the input meanwhile, and
// shows the output in the label on success. Exceptions pass on.
void RunAction(FormView& view, Panel panel, const CodecOperation& operation);

// One Browser click: the panel's dialog in the program's folder (the
// decoder's with the default extension "*.ini"); a confirmed file goes into
// the panel's path field. Labels are left alone.
void RunBrowser(FormView& view, Panel panel);

}  // namespace cfgcodec
