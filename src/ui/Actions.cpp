// The start texts, the actions and the Browser handlers of both windows.
#include "cfgcodec/ui/Actions.h"

#include "Common.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/file/Operations.h"
#include "cfgcodec/platform/Text.h"
#include "cfgcodec/accessor/IniAccess.h"
#include "cfgcodec/ui/Texts.h"

namespace cfgcodec {

namespace {

// Closes the accessor however the action ends. An encoded input's decoded
// copy is plain text, and the accessor's destructor leaves it on disk, so an
// exception from the codec or from building the result text must not skip
// the Close.
class CloseAtScopeEnd {
 public:
  explicit CloseAtScopeEnd(IniAccessorEx& accessor) : m_accessor(accessor) {}
  ~CloseAtScopeEnd() { m_accessor.Close(); }
  CloseAtScopeEnd(const CloseAtScopeEnd&) = delete;
  CloseAtScopeEnd& operator=(const CloseAtScopeEnd&) = delete;

 private:
  IniAccessorEx& m_accessor;
};

std::u16string OutputName(Panel panel) {
  return platform::Utf8ToUtf16Lossy(panel == Panel::Encoder ? kEncoderOutputName : kDecoderOutputName);
}

// The folder of the running program, where both dialogs start every time.
std::u16string ProgramFolder(const FormView& view) { return view.ExtractFilePath(view.ExeName()); }

}  // namespace

CodecOperation DefaultOperation(Panel panel) {
  if (panel == Panel::Encoder)
    return [](const char* input, const char* output) { return EncodeConfigFile(input, output); };
  return [](const char* input, const char* output) { return DecodeConfigFile(input, output); };
}

void ApplyStartTexts(FormView& view) {
  view.SetResultText(Panel::Encoder, std::u16string());
  view.SetResultText(Panel::Decoder, std::u16string());
  view.SetPathText(Panel::Encoder, ProgramFolder(view) + texts::kDefaultInputName);
  view.SetPathText(Panel::Decoder, std::u16string());
}

void RunAction(FormView& view, Panel panel, const CodecOperation& operation) {
  // Emptied first, so that no earlier result outlives a new click.
  view.SetResultText(panel, std::u16string());
  const std::u16string inputPath = view.PathText(panel);
  if (!view.FileExists(inputPath)) {
    view.ShowWarning(texts::kWarningCaption, inputPath + texts::kMissingFileSuffix);
    return;
  }
  const std::u16string outputPath = view.ExtractFilePath(inputPath) + OutputName(panel);
  const std::string narrowInput = WideToAnsi(inputPath.c_str());
  const std::string narrowOutput = WideToAnsi(outputPath.c_str());

  // Opened on the input for the length of the action; an encoded input gets
  // its temporary decoded copy, which Close removes again.
  IniAccessorEx accessor(narrowInput.c_str());
  const CloseAtScopeEnd closer(accessor);
  if (operation(narrowInput.c_str(), narrowOutput.c_str()))
    view.SetResultText(panel, texts::kOutputLabelPrefix + outputPath);
}

void RunBrowser(FormView& view, Panel panel) {
  const std::u16string extension =
      panel == Panel::Decoder ? std::u16string(texts::kDecoderDefaultExtension) : std::u16string();
  const std::optional<std::u16string> chosen =
      view.RunFileOpenDialog(panel, ProgramFolder(view), extension);
  if (chosen) view.SetPathText(panel, *chosen);
}

std::optional<std::u16string> DroppableFile(const FormView& view, const DroppedItems& items) {
  if (items.size() != 1 || !items.front() || !view.FileExists(*items.front())) return std::nullopt;
  return items.front();
}

bool DropOnPanel(FormView& view, Panel panel, const DroppedItems& items) {
  const std::optional<std::u16string> file = DroppableFile(view, items);
  if (!file) return false;
  view.SetPathText(panel, *file);
  return true;
}

std::optional<Panel> ApplyStartFile(FormView& view, const std::u16string& path) {
  if (path.empty()) return std::nullopt;
  const std::u16string full = view.FullPath(path);
  if (!view.FileExists(full)) return std::nullopt;
  const std::string narrow = WideToAnsi(full.c_str());
  // Opening it is the test of "readable": the actions will need to.
  InputForm form = InputForm::Plain;
  if (narrow.empty() || !SniffFileForm(narrow.c_str(), form).ok()) return std::nullopt;
  const Panel panel = form == InputForm::Encoded ? Panel::Decoder : Panel::Encoder;
  view.SetPathText(panel, full);
  return panel;
}

}  // namespace cfgcodec
