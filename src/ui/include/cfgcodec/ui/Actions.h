// The window's behaviour, written once for both windows against FormView:
// the start texts, the two actions (Encoder, Decoder), the two Browser
// handlers, a file dropped on a panel and the file the window is started
// with. A window implements FormView with its own widgets and calls these
// from its event handlers; nothing here knows a toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // The path made absolute against the current folder; an absolute one as it is.
  virtual std::u16string FullPath(const std::u16string& path) const = 0;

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

// What a drag carries, as the window's toolkit gives it: one entry per item,
// the item's local path, or nothing for an item that is no local file (a web
// address, say).
using DroppedItems = std::vector<std::optional<std::u16string>>;

// The file a drop would put into a panel: there when the drag carries
// exactly one item and that item is a local file that exists and is no
// folder. A window asks this while the drag moves, to show whether it may
// drop, and again on the drop.
std::optional<std::u16string> DroppableFile(const FormView& view, const DroppedItems& items);

// A drop on a panel: its one file goes into the panel's path field exactly
// as Browser would have put it; anything else leaves the field as it was,
// with no box. Labels are left alone, and nothing runs. True when the field
// took the file.
bool DropOnPanel(FormView& view, Panel panel, const DroppedItems& items);

// The file the window was started with ("Open with"): its full path goes
// into the decoder's field when the file starts with the encoded signature,
// else into the encoder's, whose start text it replaces. A path that names
// no file, or a file that cannot be read, changes nothing. Runs after
// ApplyStartTexts; the panel that took the file, if one did.
std::optional<Panel> ApplyStartFile(FormView& view, const std::u16string& path);

}  // namespace cfgcodec
