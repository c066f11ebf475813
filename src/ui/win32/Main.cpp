// The native window's controls, their fonts and places at the monitor's
// density, and the click and drop handlers bound to the shared actions.
#include "cfgcodec/ui/win32/Main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "DrawnText.h"
#include "Layout.h"
#include "cfgcodec/platform/Paths.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/Text.h"
#include "cfgcodec/ui/Texts.h"
#include "cfgcodec/ui/win32/Application.h"
#include "cfgcodec/ui/win32/Modals.h"

TForm1* Form1 = nullptr;

namespace {

using cfgcodec::Panel;
using cfgcodec::win32::ControlKind;
using cfgcodec::win32::FontHandle;
using cfgcodec::win32::Scale;
using cfgcodec::win32::Utf16;
using cfgcodec::win32::Wide;

FontHandle MakeTahoma(int pixelHeight, int dpi) {
  // A negative height asks for that character height, not that cell height.
  const HFONT font = ::CreateFontW(-Scale(pixelHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  if (font == nullptr) throw Exception(u"The window's font could not be made.");
  return FontHandle(font);
}

// A control's device context with its font selected, for measuring text.
class FontContext {
 public:
  FontContext(HWND window, HFONT font)
      : m_window(window), m_dc(::GetDC(window)), m_previous(::SelectObject(m_dc, font)) {}
  ~FontContext() {
    ::SelectObject(m_dc, m_previous);
    ::ReleaseDC(m_window, m_dc);
  }
  FontContext(const FontContext&) = delete;
  FontContext& operator=(const FontContext&) = delete;

  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
  HGDIOBJ m_previous;
};

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return text;
}

// A label is as large as its text as drawn, with a line for each line feed
// and a little room on the right; an empty label keeps the height of one
// line. The format is the one the static control draws its style with.
void FitLabelToText(HWND label, int dpi) {
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  std::wstring text = WindowText(label);
  if (text.empty()) text = L" ";
  const SIZE size = cfgcodec::win32::DrawnTextSize(font, text, DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
  ::SetWindowPos(label, nullptr, 0, 0, size.cx + Scale(cfgcodec::win32::kLabelTextMargin, dpi), size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::Button:
      return WC_BUTTONW;
    case ControlKind::Edit:
      return WC_EDITW;
    case ControlKind::Label:
    case ControlKind::NameLabel:
      break;
  }
  return WC_STATICW;
}

DWORD StyleOf(ControlKind kind) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  switch (kind) {
    case ControlKind::GroupBox:
      return kChild | WS_CLIPCHILDREN | BS_GROUPBOX;
    case ControlKind::Edit:
      return kChild | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
    case ControlKind::Button:
      return kChild | WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::NameLabel:
      // Never shown: WS_VISIBLE is left out.
      return WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    case ControlKind::Label:
      break;
  }
  // No word wrap, a new line at each line feed, and "&" shown as written.
  return kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
}

DWORD ExStyleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::GroupBox:
      // The dialog manager steps into the panel when Tab moves the focus.
      return WS_EX_CONTROLPARENT;
    case ControlKind::Edit:
      return WS_EX_CLIENTEDGE;
    default:
      return 0;
  }
}

const char16_t* CaptionOf(cfgcodec::win32::ControlId id) {
  namespace texts = cfgcodec::texts;
  using namespace cfgcodec::win32;
  switch (id) {
    case kGroupBox1: return texts::kEncoderPanelCaption;
    case kGroupBox2: return texts::kDecoderPanelCaption;
    case kBtnEncoder: return texts::kEncoderButtonCaption;
    case kBtnDecoder: return texts::kDecoderButtonCaption;
    case kButBrowerEncode:
    case kBtnBrowserDecode: return texts::kBrowserButtonCaption;
    case kEdit1Name: return texts::kEncoderPathName;
    case kEdit2Name: return texts::kDecoderPathName;
    default: return u"";
  }
}

// A panel is the parent of its controls, and the system's button class
// keeps their notifications to itself: they go on to the form, whose window
// procedure handles them behind its guard.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                           DWORD_PTR form) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return ::SendMessageW(reinterpret_cast<HWND>(form), message, wParam, lParam);
    case WM_ERASEBKGND: {
      // The system's group box draws its frame and caption only; its inside
      // is the window's colour, which it would otherwise leave unpainted
      // behind the controls it clips.
      RECT client{};
      ::GetClientRect(window, &client);
      ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PRINTCLIENT: {
      // A themed button has its panel paint its background into the
      // button's own device context, and the group box class may leave its
      // font selected there: the button would then draw its caption in the
      // panel's smaller font. The context goes back as it came.
      const auto dc = reinterpret_cast<HDC>(wParam);
      const int saved = ::SaveDC(dc);
      const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
      if (saved != 0) ::RestoreDC(dc, saved);
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(window, PanelProc, id);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}

// A dropped file list, given back to the system however its handling ends.
class DropHandle {
 public:
  explicit DropHandle(HDROP drop) : m_drop(drop) {}
  ~DropHandle() { ::DragFinish(m_drop); }
  DropHandle(const DropHandle&) = delete;
  DropHandle& operator=(const DropHandle&) = delete;

  // Every dropped name; a name the list cannot give counts as no local file.
  cfgcodec::DroppedItems Items() const {
    cfgcodec::DroppedItems items;
    const UINT count = ::DragQueryFileW(m_drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      const UINT length = ::DragQueryFileW(m_drop, i, nullptr, 0);
      std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
      if (length == 0 || ::DragQueryFileW(m_drop, i, name.data(), length + 1) != length) {
        items.emplace_back(std::nullopt);
        continue;
      }
      name.resize(length);
      items.push_back(Utf16(name));
    }
    return items;
  }

  // Where it was dropped, in the client area of the window it was dropped on.
  POINT Point() const {
    POINT point{};
    ::DragQueryPoint(m_drop, &point);
    return point;
  }

 private:
  HDROP m_drop;
};

// True when `point`, in `window`'s client area, lies on `control`.
bool PointIsOn(HWND window, POINT point, HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return ::PtInRect(&rect, point) != FALSE;
}

// A result label's accessible name is its text: a screen reader hears of a
// new result through this event.
void AnnounceNameChange(HWND label) {
  ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace

// The controls as the shared actions see them.
class TForm1::View final : public cfgcodec::FormView {
 public:
  explicit View(TForm1& form) : m_form(form) {}

  std::u16string PathText(Panel panel) const override { return Utf16(WindowText(Edit(panel))); }

  void SetPathText(Panel panel, const std::u16string& text) override {
    ::SetWindowTextW(Edit(panel), Wide(text).c_str());
  }

  void SetResultText(Panel panel, const std::u16string& text) override {
    const HWND label = panel == Panel::Encoder ? m_form.Label1 : m_form.Label2;
    ::SetWindowTextW(label, Wide(text).c_str());
    FitLabelToText(label, m_form.Dpi());
    AnnounceNameChange(label);
  }

  void ShowWarning(const std::u16string& caption, const std::u16string& text) override {
    cfgcodec::win32::CurrentModals().ShowMessage(
        cfgcodec::win32::MessageRequest{Application->Handle(), Wide(caption), Wide(text), MB_OK});
  }

  std::optional<std::u16string> RunFileOpenDialog(Panel panel, const std::u16string& defaultFolder,
                                                  const std::u16string& defaultExtension) override {
    TFileOpenDialog& dialog = panel == Panel::Encoder ? m_form.FileOpenDialog1 : m_form.FileOpenDialog2;
    dialog.DefaultFolder = Wide(defaultFolder);
    // The encoder's dialog is never given one; the decoder's keeps "*.ini".
    if (!defaultExtension.empty()) dialog.DefaultExtension = Wide(defaultExtension);
    if (!dialog.Execute()) return std::nullopt;
    return Utf16(dialog.FileName);
  }

  std::u16string ExeName() const override { return Utf16(Application->ExeName()); }

  // Attributes are readable for a file another process holds locked, too.
  bool FileExists(const std::u16string& path) const override {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::u16string ExtractFilePath(const std::u16string& path) const override {
    // "\" and the drive's ":" only, as the class library's ExtractFilePath.
    return std::u16string(cfgcodec::platform::WindowFolderPart(path));
  }

  std::u16string FullPath(const std::u16string& path) const override {
    const std::wstring wide = Wide(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return Utf16(full);
  }

 private:
  HWND Edit(Panel panel) const { return panel == Panel::Encoder ? m_form.Edit1 : m_form.Edit2; }

  TForm1& m_form;
};

TForm1::TForm1()
    : FileOpenDialog1(*this),
      FileOpenDialog2(*this),
      EncoderOperation(cfgcodec::DefaultOperation(Panel::Encoder)),
      DecoderOperation(cfgcodec::DefaultOperation(Panel::Decoder)) {
  CreateHandle(cfgcodec::win32::kFormClassName, Wide(cfgcodec::texts::kWindowCaption).c_str(),
               cfgcodec::win32::kClientWidth, cfgcodec::win32::kClientHeight);
  CreateControls();
  Layout();
  // Files dropped anywhere on the window come to its window procedure, which
  // gives them to the panel under the drop point.
  ::DragAcceptFiles(Handle(), TRUE);
  View view(*this);
  cfgcodec::ApplyStartTexts(view);
}

void TForm1::OpenStartFile(const std::u16string& path) {
  View view(*this);
  cfgcodec::ApplyStartFile(view, path);
}

void TForm1::FormDropFiles(HDROP drop) {
  const DropHandle files(drop);
  const POINT point = files.Point();
  View view(*this);
  if (PointIsOn(Handle(), point, GroupBox1)) cfgcodec::DropOnPanel(view, Panel::Encoder, files.Items());
  else if (PointIsOn(Handle(), point, GroupBox2)) cfgcodec::DropOnPanel(view, Panel::Decoder, files.Items());
}

TForm1::~TForm1() { DestroyHandle(); }

void TForm1::CreateControls() {
  using namespace cfgcodec::win32;
  for (const ControlDesign& design : kControls) {
    const HWND parent = design.parent == ControlId{} ? Handle()
                                                     : (design.parent == kGroupBox1 ? GroupBox1 : GroupBox2);
    // Made at their place at 96 dpi; Layout scales them.
    const HWND control = ::CreateWindowExW(
        ExStyleOf(design.kind), ClassOf(design.kind), Wide(CaptionOf(design.id)).c_str(),
        StyleOf(design.kind), design.bounds.left, design.bounds.top, design.bounds.width,
        design.bounds.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(design.id)),
        ::GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) throw Exception(u"The window's controls could not be created.");
    switch (design.id) {
      case kGroupBox1: GroupBox1 = control; break;
      case kEdit1: Edit1 = control; break;
      case kBtnEncoder: btnEncoder = control; break;
      case kButBrowerEncode: butBrowerEncode = control; break;
      case kLabel1: Label1 = control; break;
      case kGroupBox2: GroupBox2 = control; break;
      case kEdit2: Edit2 = control; break;
      case kBtnDecoder: btnDecoder = control; break;
      case kBtnBrowserDecode: btnBrowserDecode = control; break;
      case kLabel2: Label2 = control; break;
      default: break;  // the name labels are reached through their edits only
    }
    if (design.kind == ControlKind::GroupBox &&
        ::SetWindowSubclass(control, PanelProc, 1, reinterpret_cast<DWORD_PTR>(Handle())) == FALSE)
      throw Exception(u"The window's panels could not be set up.");
  }
}

void TForm1::Layout() {
  using namespace cfgcodec::win32;
  const int dpi = Dpi();
  FontHandle font = MakeTahoma(kWindowFontHeight, dpi);
  FontHandle actionFont = MakeTahoma(kActionButtonFontHeight, dpi);
  for (const ControlDesign& design : kControls) {
    const HWND control = ::GetDlgItem(design.parent == ControlId{} ? Handle()
                                                                   : ::GetDlgItem(Handle(), design.parent),
                                      design.id);
    const HFONT controlFont = design.actionFont ? actionFont.get() : font.get();
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
    const Rect bounds = Scale(design.bounds, dpi);
    int height = bounds.height;
    if (design.kind == ControlKind::Edit) {
      // A single-line edit is as high as its font needs.
      const FontContext context(control, controlFont);
      TEXTMETRICW metrics{};
      ::GetTextMetricsW(context.Get(), &metrics);
      height = metrics.tmHeight + Scale(kEditFrameHeight, dpi);
    }
    ::SetWindowPos(control, nullptr, bounds.left, bounds.top, bounds.width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (design.kind == ControlKind::Label) FitLabelToText(control, dpi);
  }
  // The old fonts go only once no control uses them.
  m_font = std::move(font);
  m_actionFont = std::move(actionFont);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TForm1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        const auto sender = reinterpret_cast<HWND>(lParam);
        switch (LOWORD(wParam)) {
          case cfgcodec::win32::kBtnEncoder: btnEncoderClick(sender); return 0;
          case cfgcodec::win32::kBtnDecoder: btnDecoderClick(sender); return 0;
          case cfgcodec::win32::kButBrowerEncode: butBrowerEncodeClick(sender); return 0;
          case cfgcodec::win32::kBtnBrowserDecode: btnBrowserDecodeClick(sender); return 0;
          default: break;
        }
      }
      break;
    case WM_DROPFILES:
      FormDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      // A read-only edit keeps the white of an edit, as a VCL-style read-only
      // field does, rather than the system's grey for disabled-looking text.
      const auto control = reinterpret_cast<HWND>(lParam);
      if (control == Edit1 || control == Edit2) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    }
    case WM_ACTIVATE:
      // The focus returns where it was; the first time it goes to Edit1,
      // the first control in tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(Handle(), focus)) m_lastFocus = focus;
      } else {
        ::SetFocus(m_lastFocus != nullptr && ::IsWindow(m_lastFocus) ? m_lastFocus : Edit1);
      }
      return 0;
    case WM_DPICHANGED: {
      const LRESULT result = TForm::WindowProc(message, wParam, lParam);
      Layout();
      return result;
    }
    default:
      break;
  }
  return TForm::WindowProc(message, wParam, lParam);
}

void TForm1::btnEncoderClick(HWND) {
  View view(*this);
  cfgcodec::RunAction(view, Panel::Encoder, EncoderOperation);
}

void TForm1::btnDecoderClick(HWND) {
  View view(*this);
  cfgcodec::RunAction(view, Panel::Decoder, DecoderOperation);
}

void TForm1::butBrowerEncodeClick(HWND) {
  View view(*this);
  cfgcodec::RunBrowser(view, Panel::Encoder);
}

void TForm1::btnBrowserDecodeClick(HWND) {
  View view(*this);
  cfgcodec::RunBrowser(view, Panel::Decoder);
}
