// The native window as built: every control's class, parent, place, size,
// caption, style and font at 96 dpi, the tab order and the first focus, the
// scaling to other densities, the buttons bound to the shared actions, files
// dropped on the panels, the file it starts with and what a screen reader
// reads, with recording modal parts so that nothing waits for a person.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Layout.h"
#include "TempDir.h"
#include "cfgcodec/file/ConfigCodec.h"
#include "cfgcodec/platform/Text.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/win32/Application.h"
#include "cfgcodec/ui/win32/Main.h"
#include "cfgcodec/ui/win32/Modals.h"

using namespace cfgcodec::win32;

namespace {

class RecordingModals final : public Modals {
 public:
  void ShowMessage(const MessageRequest& request) override {
    messages.push_back(request);
    if (whileMessageShown) whileMessageShown();
  }
  std::optional<std::wstring> OpenFile(const FileOpenRequest& request) override {
    dialogs.push_back(request);
    if (throwOnDialog) throw Exception(u"The file dialog could not be shown.");
    if (answers.empty()) return std::nullopt;
    std::optional<std::wstring> answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<MessageRequest> messages;
  std::vector<FileOpenRequest> dialogs;
  std::deque<std::optional<std::wstring>> answers;
  bool throwOnDialog = false;
  std::function<void()> whileMessageShown;
};

std::wstring Text(HWND window) {
  wchar_t buffer[1024] = {};
  // WM_GETTEXT, as a program outside would read it.
  ::SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

std::wstring ClassName(HWND window) {
  wchar_t buffer[64] = {};
  ::GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
  return buffer;
}

// The control's rectangle in its parent's client area.
RECT PlaceInParent(HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  if (handle != nullptr) ::GetObjectW(handle, sizeof font, &font);
  return font;
}

// The face and text height the system actually gave for the control's font.
struct Realised {
  std::wstring face;
  int height;
};

Realised RealisedFont(HWND control) {
  const HDC dc = ::GetDC(control);
  const HGDIOBJ previous = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return {face, metrics.tmHeight};
}

// Runs the thread's messages until `state` holds or 10 s have passed;
// true when it held. Activation reaches the window through the X server.
bool PumpUntil(const std::function<bool()>& state) {
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  MSG message;
  while (!state()) {
    if (::GetTickCount64() > deadline) return false;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Windows has Tahoma. Wine's own copy is packaged beside Wine but not always
// installed in a prefix; without it the system draws a look-alike and the
// font checks below would measure that. Loaded for this process only.
void EnsureTahoma() {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Tahoma");
  bool found = false;
  const HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(
      dc, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM context) -> int {
        *reinterpret_cast<bool*>(context) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, dc);
  if (!found) ::AddFontResourceExW(L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf", FR_PRIVATE, nullptr);
}

// A file list as the shell hands it to a window on a drop, dropped at
// `point` in the client area of the window it is posted to. The window
// gives it back to the system with DragFinish.
HGLOBAL MakeDrop(POINT point, const std::vector<std::wstring>& files) {
  std::wstring names;
  for (const std::wstring& file : files) names += file + L'\0';
  names += L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = ::GlobalAlloc(GHND, size);
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->pt = point;
  header->fNC = FALSE;
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

// Runs the thread's pending messages.
void PumpPending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// The middle of `control` in `form`'s client area.
POINT MiddleIn(HWND form, HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The accessibility interface's id; MinGW's oleacc library carries a wrong one.
const GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// What a screen reader reads as the control's name; "(none)" without one.
std::wstring AccessibleName(HWND control) {
  IAccessible* accessible = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
      accessible == nullptr)
    return L"(no accessible object)";
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT result = accessible->get_accName(self, &name);
  accessible->Release();
  if (result != S_OK || name == nullptr) return L"(none)";
  std::wstring text(name, ::SysStringLen(name));
  ::SysFreeString(name);
  return text;
}

// The name changes raised for client objects while a test records them.
std::vector<HWND> g_nameChanges;

void CALLBACK RecordNameChange(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (event == EVENT_OBJECT_NAMECHANGE && object == OBJID_CLIENT && child == CHILDID_SELF)
    g_nameChanges.push_back(window);
}

const Bytes kPlainIni = ToBytes("[Board]\r\nName=Test\r\n");

class Win32Form : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTahoma();
    s_application = std::make_unique<TApplication>();
    s_application->Initialize();
  }
  static void TearDownTestSuite() { s_application.reset(); }

  void SetUp() override {
    try {
      m_form = std::make_unique<TForm1>();
    } catch (const Exception& error) {
      FAIL() << "the window could not be made: " << cfgcodec::platform::Utf16ToUtf8Lossy(error.Message());
    }
  }
  void TearDown() override { m_form.reset(); }

  HWND Control(int id) const {
    for (const HWND panel : {m_form->Handle(), m_form->GroupBox1, m_form->GroupBox2})
      if (const HWND control = ::GetDlgItem(panel, id)) return control;
    return nullptr;
  }

  void Click(HWND button) {
    ::SendMessageW(button, BM_CLICK, 0, 0);
  }

  static inline std::unique_ptr<TApplication> s_application;
  RecordingModals m_modals;
  ScopedModals m_modalsInUse{m_modals};
  std::unique_ptr<TForm1> m_form;
};

TEST_F(Win32Form, WindowMatchesTheDesign) {
  ASSERT_EQ(m_form->Dpi(), 96) << "the screen here is not at 96 dpi";
  EXPECT_EQ(ClassName(m_form->Handle()), L"TForm1");
  EXPECT_EQ(Text(m_form->Handle()), L"Form1");
  RECT client{};
  ::GetClientRect(m_form->Handle(), &client);
  EXPECT_EQ(client.right, 618);
  EXPECT_EQ(client.bottom, 400);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(m_form->Handle(), GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(::GetParent(m_form->Handle()), nullptr);
  // The main window is no box owner: the hidden application window is.
  EXPECT_NE(Application->Handle(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(Application->Handle()));
  EXPECT_EQ(ClassName(Application->Handle()), L"TApplication");
  EXPECT_EQ(Text(Application->Handle()), L"ui_win32_tests");
}

struct ControlCase {
  const char* name;
  int id;
  int parent;  // 0: the form
  const wchar_t* className;
  RECT designed;  // left, top, right, bottom in the parent's client area
  const wchar_t* caption;
  int fontHeight;
};

class Win32Controls : public Win32Form, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Win32Controls, SitWhereDesignedWithTheirCaptionAndFont) {
  const ControlCase& c = GetParam();
  ASSERT_EQ(m_form->Dpi(), 96);
  const HWND control = Control(c.id);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(::GetParent(control), c.parent == 0 ? m_form->Handle() : Control(c.parent));
  EXPECT_EQ(ClassName(control), c.className);
  const RECT place = PlaceInParent(control);
  EXPECT_EQ(place.left, c.designed.left);
  EXPECT_EQ(place.top, c.designed.top);
  const std::wstring kind = ClassName(control);
  const Realised realised = RealisedFont(control);
  if (kind == L"Edit") {
    // As wide as designed, as high as the font needs.
    EXPECT_EQ(place.right, c.designed.right);
    EXPECT_EQ(place.bottom - place.top, realised.height + 8);
  } else if (kind == L"Static") {
    // Sized to its (empty) text: one line high.
    EXPECT_EQ(place.bottom - place.top, realised.height);
  } else {
    EXPECT_EQ(place.right, c.designed.right);
    EXPECT_EQ(place.bottom, c.designed.bottom);
  }
  if (c.caption != nullptr) {
    EXPECT_EQ(Text(control), c.caption);
  }
  const LOGFONTW font = FontOf(control);
  EXPECT_EQ(font.lfHeight, -c.fontHeight);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
  EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
  // The system really draws with Tahoma, not a substitute.
  EXPECT_EQ(realised.face, L"Tahoma");
}

INSTANTIATE_TEST_SUITE_P(
    Design, Win32Controls,
    ::testing::Values(
        ControlCase{"GroupBox1", 100, 0, L"Button", {8, 8, 593, 177}, L"Encoder File", 10},
        ControlCase{"Edit1", 101, 100, L"Edit", {11, 44, 461, 77}, nullptr, 10},
        ControlCase{"btnEncoder", 102, 100, L"Button", {407, 120, 569, 161}, L"Encoder", 13},
        ControlCase{"butBrowerEncode", 103, 100, L"Button", {502, 43, 562, 65}, L"Browser", 10},
        ControlCase{"Label1", 104, 100, L"Static", {16, 128, 44, 140}, L"", 10},
        ControlCase{"GroupBox2", 200, 0, L"Button", {8, 200, 593, 369}, L"DEcoder File", 10},
        ControlCase{"Edit2", 201, 200, L"Edit", {19, 40, 469, 73}, L"", 10},
        ControlCase{"btnDecoder", 202, 200, L"Button", {404, 126, 569, 167}, L"Decoder", 13},
        ControlCase{"btnBrowserDecode", 203, 200, L"Button", {498, 40, 560, 65}, L"Browser", 10},
        ControlCase{"Label2", 204, 200, L"Static", {16, 120, 44, 132}, L"", 10}),
    CaseName<ControlCase>);

TEST_F(Win32Form, WindowFontHasTheDesignedTextHeight) {
  // The layout's reference: 12 pixels of text for the window's font.
  EXPECT_EQ(RealisedFont(m_form->Edit1).height, 12);
}

TEST_F(Win32Form, StylesMatchTheDesign) {
  const auto style = [](HWND window) { return static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)); };
  for (const HWND edit : {m_form->Edit1, m_form->Edit2}) {
    EXPECT_TRUE(style(edit) & ES_READONLY);
    EXPECT_TRUE(style(edit) & WS_TABSTOP);
    // Typing changes nothing.
    const std::wstring before = Text(edit);
    ::SendMessageW(edit, WM_CHAR, L'x', 0);
    ::SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), before);
  }
  for (const HWND label : {m_form->Label1, m_form->Label2}) {
    EXPECT_FALSE(style(label) & WS_TABSTOP);
    EXPECT_EQ(style(label) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
    EXPECT_TRUE(style(label) & SS_NOPREFIX);
  }
  for (const HWND panel : {m_form->GroupBox1, m_form->GroupBox2}) {
    EXPECT_EQ(style(panel) & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
    EXPECT_TRUE(::GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  }
}

TEST_F(Win32Form, StartTexts) {
  std::wstring exe(MAX_PATH, L'\0');
  exe.resize(::GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
  EXPECT_EQ(Text(m_form->Edit1), exe.substr(0, exe.find_last_of(L"\\:") + 1) + L"MBBIOSConfig.ini");
  EXPECT_EQ(Text(m_form->Edit2), L"");
  EXPECT_EQ(Text(m_form->Label1), L"");
  EXPECT_EQ(Text(m_form->Label2), L"");
}

TEST_F(Win32Form, TabVisitsControlsInDesignedOrderAndFocusStartsInEdit1) {
  // Shown under a title of its own, so that an end-to-end test looking for
  // the program's visible "Form1" at the same time never finds this one.
  ::SetWindowTextW(m_form->Handle(), L"Form1 under unit test");
  ::ShowWindow(m_form->Handle(), SW_SHOW);
  ::SetForegroundWindow(m_form->Handle());
  ::SetActiveWindow(m_form->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_form->Handle(); })) << "never activated";
  EXPECT_EQ(::GetFocus(), m_form->Edit1);
  const std::vector<HWND> expected{m_form->Edit1,     m_form->btnEncoder, m_form->butBrowerEncode,
                                   m_form->Edit2,     m_form->btnDecoder, m_form->btnBrowserDecode};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(::GetNextDlgTabItem(m_form->Handle(), expected[i], FALSE), expected[(i + 1) % expected.size()])
        << "after control " << i;
  }
}

TEST_F(Win32Form, DecoderClickRightAfterStartWarnsThroughApplicationWindow) {
  Click(m_form->btnDecoder);
  ASSERT_EQ(m_modals.messages.size(), 1u);
  EXPECT_EQ(m_modals.messages[0].owner, Application->Handle());
  EXPECT_EQ(m_modals.messages[0].caption, L"Warning!!!");
  EXPECT_EQ(m_modals.messages[0].text, L" \nfile is not exist!");
  EXPECT_EQ(m_modals.messages[0].style, static_cast<UINT>(MB_OK));
}

// Browser fills the field, and the action then writes beside the input and
// shows it in a label that grows to two lines.
TEST_F(Win32Form, BrowserThenEncoderWritesBesideInputAndLabelShowsIt) {
  TempDir dir;
  const std::filesystem::path input = dir.path() / "board.ini";
  WriteBytes(input.string(), kPlainIni);
  m_modals.answers.push_back(input.wstring());
  Click(m_form->butBrowerEncode);
  ASSERT_EQ(m_modals.dialogs.size(), 1u);
  EXPECT_EQ(m_modals.dialogs[0].owner, m_form->Handle());
  EXPECT_EQ(m_modals.dialogs[0].defaultExtension, L"");
  EXPECT_EQ(Text(m_form->Edit1), input.wstring());

  Click(m_form->btnEncoder);
  EXPECT_TRUE(m_modals.messages.empty());
  const std::wstring output = (dir.path() / "ConfigEncoder.ini").wstring();
  EXPECT_EQ(Text(m_form->Label1), L"Output File:\n" + output);
  EXPECT_TRUE(std::filesystem::exists(output));
  const int line = RealisedFont(m_form->Label1).height;
  const RECT place = PlaceInParent(m_form->Label1);
  EXPECT_EQ(place.bottom - place.top, 2 * line);
  EXPECT_GT(place.right - place.left, 28);
}

TEST_F(Win32Form, DecoderBrowserCarriesDefaultExtension) {
  m_modals.answers.push_back(std::nullopt);
  Click(m_form->btnBrowserDecode);
  ASSERT_EQ(m_modals.dialogs.size(), 1u);
  EXPECT_EQ(m_modals.dialogs[0].defaultExtension, L"*.ini");
  EXPECT_EQ(Text(m_form->Edit2), L"");
}

// What a handler throws is shown in the error box, owned by the application
// window, and the window answers the next click as usual.
TEST_F(Win32Form, HandlerErrorIsShownAndWindowGoesOn) {
  m_modals.throwOnDialog = true;
  Click(m_form->butBrowerEncode);
  ASSERT_EQ(m_modals.messages.size(), 1u);
  EXPECT_EQ(m_modals.messages[0].owner, Application->Handle());
  EXPECT_EQ(m_modals.messages[0].caption, L"ui_win32_tests");
  EXPECT_EQ(m_modals.messages[0].text, L"The file dialog could not be shown.");
  EXPECT_EQ(m_modals.messages[0].style, static_cast<UINT>(MB_OK | MB_ICONSTOP));

  m_form->EncoderOperation = [](const char*, const char*) -> bool { throw std::bad_alloc(); };
  m_modals.throwOnDialog = false;
  m_modals.answers.push_back(L"C:\\windows\\win.ini");
  Click(m_form->butBrowerEncode);
  Click(m_form->btnEncoder);
  ASSERT_EQ(m_modals.messages.size(), 2u);
  EXPECT_EQ(m_modals.messages[1].text, L"Out of memory");
  EXPECT_TRUE(::IsWindow(m_form->Handle()));
}

// --- text that fits its control -------------------------------------------------

// One past the rightmost pixel of text `label` draws when it has room: the
// label is widened for the drawing, printed into a bitmap of the screen's
// format, and given its size back.
int PrintedInkRight(HWND label) {
  const RECT place = PlaceInParent(label);
  const int height = place.bottom - place.top;
  const int width = 3 * (place.right - place.left) + 100;
  ::SetWindowPos(label, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int right = -1;
  if (bitmap != nullptr) {
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // The last column is surely background: the text is a third as wide.
    const std::uint32_t background = pixels[width - 1] & 0xFFFFFFu;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
      for (int x = width - 1; x > right; --x) {
        if ((row[x] & 0xFFFFFFu) != background) right = x;
      }
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(dc);
  ::SetWindowPos(label, nullptr, 0, 0, place.right - place.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return right + 1;
}

struct LabelFontCase {
  const char* name;
  const wchar_t* face;
  int height;
  bool mustExist;  // false: whatever face the system substitutes
};

class Win32LabelFont : public Win32Form, public ::testing::WithParamInterface<LabelFontCase> {};

// A result label is as wide as its text as drawn, whatever font it is drawn
// in: some faces put their glyphs further right than their reported widths
// add up to, and a label sized to those widths cut the end of the path.
TEST_P(Win32LabelFont, ResultLabelHoldsItsWholeDrawnText) {
  const LabelFontCase& c = GetParam();
  const HFONT font = ::CreateFontW(-c.height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, c.face);
  ASSERT_NE(font, nullptr);
  ::SendMessageW(m_form->Label1, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (c.mustExist) {
    ASSERT_EQ(RealisedFont(m_form->Label1).face, c.face) << "the font is not installed";
  }

  TempDir dir;
  const std::filesystem::path input = dir.path() / "a-folder-with-a-longer-name" / "board.ini";
  std::filesystem::create_directory(input.parent_path());
  WriteBytes(input.string(), kPlainIni);
  m_modals.answers.push_back(input.wstring());
  Click(m_form->butBrowerEncode);
  Click(m_form->btnEncoder);
  ASSERT_EQ(Text(m_form->Label1), L"Output File:\n" + (input.parent_path() / "ConfigEncoder.ini").wstring());

  const RECT place = PlaceInParent(m_form->Label1);
  const int inkRight = PrintedInkRight(m_form->Label1);
  ASSERT_GT(inkRight, 0) << "the label drew nothing";
  EXPECT_GE(place.right - place.left, inkRight) << "the label cuts its text";
  EXPECT_EQ(place.bottom - place.top, 2 * RealisedFont(m_form->Label1).height);
  // The label lets go of the font before it is deleted.
  m_form.reset();
  ::DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Faces, Win32LabelFont,
                         ::testing::Values(LabelFontCase{"Tahoma", L"Tahoma", 10, true},
                                           LabelFontCase{"TahomaLarge", L"Tahoma", 13, true},
                                           LabelFontCase{"LiberationSans", L"Liberation Sans", 10, true},
                                           LabelFontCase{"Substituted", L"No Such Face", 10, false}),
                         CaseName<LabelFontCase>);

// A control that has its panel paint its background into the control's own
// device context (as a themed button does) gets the context back with its
// own font still selected, not the panel's.
TEST_F(Win32Form, PanelPaintsIntoAChildsContextAndLeavesItsFont) {
  for (const HWND button : {m_form->btnEncoder, m_form->btnDecoder}) {
    const HWND panel = ::GetParent(button);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));
    ASSERT_NE(font, reinterpret_cast<HFONT>(::SendMessageW(panel, WM_GETFONT, 0, 0)));
    const HDC dc = ::GetDC(button);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    ::SendMessageW(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), font) << "button " << ::GetDlgCtrlID(button);
    ::SelectObject(dc, previous);
    ::ReleaseDC(button, dc);
  }
}

// --- drops --------------------------------------------------------------------

struct DropPlace {
  const char* name;
  bool encoder;
  int control;  // the drop point is its middle
};

class Win32Drop : public Win32Form, public ::testing::WithParamInterface<DropPlace> {
 protected:
  // Posts a drop of `files` at `point` to the main window, as the shell does,
  // and lets the window handle it.
  void Drop(POINT point, const std::vector<std::wstring>& files) {
    const HGLOBAL drop = MakeDrop(point, files);
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(::PostMessageW(m_form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));
    PumpPending();
  }
};

// One file dropped anywhere on a panel goes into its field; the other field,
// the labels and the files stay as they were.
TEST_P(Win32Drop, OneFileFillsThePanelsField) {
  const DropPlace& c = GetParam();
  TempDir dir;
  const std::filesystem::path input = dir.path() / "board.ini";
  // What the panel's action takes: plain text for the encoder, an encoded file for the decoder.
  if (c.encoder) {
    WriteBytes(input.string(), kPlainIni);
  } else {
    const TempDir source;
    WriteBytes(source.file("plain.ini"), kPlainIni);
    ASSERT_TRUE(::EncodeConfigFile(source.file("plain.ini").c_str(), input.string().c_str()));
  }
  const HWND edit = c.encoder ? m_form->Edit1 : m_form->Edit2;
  const HWND other = c.encoder ? m_form->Edit2 : m_form->Edit1;
  const std::wstring otherBefore = Text(other);
  Drop(MiddleIn(m_form->Handle(), Control(c.control)), {input.wstring()});
  EXPECT_EQ(Text(edit), input.wstring());
  EXPECT_EQ(Text(other), otherBefore);
  EXPECT_EQ(Text(m_form->Label1), L"");
  EXPECT_EQ(Text(m_form->Label2), L"");
  EXPECT_TRUE(m_modals.messages.empty());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"board.ini"});
  // The action runs on the button, on the dropped file.
  Click(c.encoder ? m_form->btnEncoder : m_form->btnDecoder);
  EXPECT_EQ(Text(c.encoder ? m_form->Label1 : m_form->Label2).substr(0, 13), L"Output File:\n");
}

INSTANTIATE_TEST_SUITE_P(Places, Win32Drop,
                         ::testing::Values(DropPlace{"EncoderPanel", true, kGroupBox1},
                                           DropPlace{"Edit1", true, kEdit1},
                                           DropPlace{"btnEncoder", true, kBtnEncoder},
                                           DropPlace{"butBrowerEncode", true, kButBrowerEncode},
                                           DropPlace{"Label1", true, kLabel1},
                                           DropPlace{"DecoderPanel", false, kGroupBox2},
                                           DropPlace{"Edit2", false, kEdit2},
                                           DropPlace{"btnDecoder", false, kBtnDecoder},
                                           DropPlace{"btnBrowserDecode", false, kBtnBrowserDecode},
                                           DropPlace{"Label2", false, kLabel2}),
                         CaseName<DropPlace>);

// A file whose path is over 330 characters long, dropped on each panel: the
// panel's action writes its output beside it, as for any other path.
TEST_F(Win32Drop, LongPathsWorkInBothPanels) {
  TempDir dir;
  std::filesystem::path folder = dir.path();
  for (int i = 0; i < 8; ++i) folder /= L"folder-" + std::to_wstring(i) + L"-" + std::wstring(31, L'x');
  std::filesystem::create_directories(folder);
  const std::filesystem::path plain = folder / "board.ini";
  ASSERT_GT(plain.wstring().size(), 330u);
  WriteBytes(plain.string(), kPlainIni);

  Drop(MiddleIn(m_form->Handle(), Control(kGroupBox1)), {plain.wstring()});
  EXPECT_EQ(Text(m_form->Edit1), plain.wstring());
  Click(m_form->btnEncoder);
  EXPECT_TRUE(m_modals.messages.empty());
  const std::filesystem::path encoded = folder / "ConfigEncoder.ini";
  EXPECT_EQ(Text(m_form->Label1), L"Output File:\n" + encoded.wstring());
  ASSERT_TRUE(std::filesystem::exists(encoded));

  Drop(MiddleIn(m_form->Handle(), Control(kGroupBox2)), {encoded.wstring()});
  EXPECT_EQ(Text(m_form->Edit2), encoded.wstring());
  Click(m_form->btnDecoder);
  EXPECT_TRUE(m_modals.messages.empty());
  const std::filesystem::path decoded = folder / "ConfigDecoder.ini";
  EXPECT_EQ(Text(m_form->Label2), L"Output File:\n" + decoded.wstring());
  EXPECT_EQ(ReadBytes(decoded.string()), ReadBytes(plain.string()));
}

// Several files, a folder, a name that is no file, or a drop between the
// panels leave both fields as they were, with no box.
TEST_F(Win32Form, RefusedDropsChangeNothing) {
  TempDir dir;
  const std::wstring a = (dir.path() / "a.ini").wstring();
  const std::wstring b = (dir.path() / "b.ini").wstring();
  WriteBytes((dir.path() / "a.ini").string(), kPlainIni);
  WriteBytes((dir.path() / "b.ini").string(), kPlainIni);
  const std::wstring before[] = {Text(m_form->Edit1), Text(m_form->Edit2)};
  const POINT onEdit1 = MiddleIn(m_form->Handle(), m_form->Edit1);
  const POINT onEdit2 = MiddleIn(m_form->Handle(), m_form->Edit2);
  struct Refused {
    const char* what;
    POINT point;
    std::vector<std::wstring> files;
  };
  for (const Refused& r : {Refused{"two files", onEdit1, {a, b}}, Refused{"two files", onEdit2, {a, b}},
                           Refused{"a folder", onEdit1, {dir.path().wstring()}},
                           Refused{"no file", onEdit2, {(dir.path() / "gone.ini").wstring()}},
                           Refused{"nothing", onEdit1, {}},
                           Refused{"between the panels", POINT{300, 188}, {a}},
                           Refused{"outside the panels", POINT{605, 390}, {a}}}) {
    const HGLOBAL drop = MakeDrop(r.point, r.files);
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(::PostMessageW(m_form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));
    PumpPending();
    EXPECT_EQ(Text(m_form->Edit1), before[0]) << r.what;
    EXPECT_EQ(Text(m_form->Edit2), before[1]) << r.what;
  }
  EXPECT_TRUE(m_modals.messages.empty());
}

TEST_F(Win32Form, WindowAcceptsDroppedFiles) {
  EXPECT_TRUE(::GetWindowLongPtrW(m_form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

// --- the file the window starts with -------------------------------------------

TEST_F(Win32Form, StartFileGoesToThePanelThatFitsIt) {
  TempDir dir;
  const std::filesystem::path plain = dir.path() / "board.ini";
  const std::filesystem::path encoded = dir.path() / "board.cfg";
  WriteBytes(plain.string(), kPlainIni);
  ASSERT_TRUE(::EncodeConfigFile(plain.string().c_str(), encoded.string().c_str()));
  const std::wstring start = Text(m_form->Edit1);

  m_form->OpenStartFile((dir.path() / "missing.ini").u16string());
  EXPECT_EQ(Text(m_form->Edit1), start);
  EXPECT_EQ(Text(m_form->Edit2), L"");

  m_form->OpenStartFile(encoded.u16string());
  EXPECT_EQ(Text(m_form->Edit1), start);
  EXPECT_EQ(Text(m_form->Edit2), encoded.wstring());

  // A name relative to the current folder becomes a full path.
  const std::filesystem::path current = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  m_form->OpenStartFile(u"board.ini");
  std::filesystem::current_path(current);
  EXPECT_EQ(Text(m_form->Edit1), plain.wstring());
  EXPECT_TRUE(m_modals.messages.empty());
}

// --- what a screen reader reads --------------------------------------------------

TEST_F(Win32Form, EditsAndButtonsHaveAccessibleNames) {
  struct Named {
    HWND control;
    const wchar_t* name;
  };
  for (const Named& n : {Named{m_form->Edit1, L"Encoder file path"}, Named{m_form->Edit2, L"Decoder file path"},
                         Named{m_form->btnEncoder, L"Encoder"}, Named{m_form->btnDecoder, L"Decoder"},
                         Named{m_form->butBrowerEncode, L"Browser"},
                         Named{m_form->btnBrowserDecode, L"Browser"}}) {
    EXPECT_EQ(AccessibleName(n.control), n.name) << "control " << ::GetDlgCtrlID(n.control);
  }
  // The labels that name the edits are never shown.
  for (const int id : {kEdit1Name, kEdit2Name}) {
    ASSERT_NE(Control(id), nullptr);
    EXPECT_FALSE(::IsWindowVisible(Control(id)));
    EXPECT_FALSE(::GetWindowLongPtrW(Control(id), GWL_STYLE) & WS_TABSTOP);
  }
}

// A result label raises a name change each time the action sets it, and its
// accessible name is the result.
TEST_F(Win32Form, ResultLabelAnnouncesItsChange) {
  TempDir dir;
  const std::filesystem::path input = dir.path() / "board.ini";
  WriteBytes(input.string(), kPlainIni);
  m_modals.answers.push_back(input.wstring());
  Click(m_form->butBrowerEncode);
  g_nameChanges.clear();
  const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                               RecordNameChange, ::GetCurrentProcessId(), 0,
                                               WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  Click(m_form->btnEncoder);
  // Out-of-context events come as messages to this thread.
  const auto announced = [&] {
    return std::count(g_nameChanges.begin(), g_nameChanges.end(), m_form->Label1);
  };
  EXPECT_TRUE(PumpUntil([&] { return announced() >= 2; })) << announced() << " name changes seen";
  ::UnhookWinEvent(hook);
  EXPECT_EQ(std::count(g_nameChanges.begin(), g_nameChanges.end(), m_form->Label2), 0);
  const std::wstring result = L"Output File:\n" + (dir.path() / "ConfigEncoder.ini").wstring();
  EXPECT_EQ(Text(m_form->Label1), result);
  EXPECT_EQ(AccessibleName(m_form->Label1), result);
}

// --- scaling ------------------------------------------------------------------

// Moved to a monitor of 144 dpi, the window lays itself out again: places,
// sizes and fonts one and a half times the design, the frame where the
// system suggested.
TEST_F(Win32Form, DensityChangeScalesPlacesSizesAndFonts) {
  RECT suggested{100, 100, 100 + 960, 100 + 660};
  ::SendMessageW(m_form->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(m_form->Dpi(), 144);
  RECT frame{};
  ::GetWindowRect(m_form->Handle(), &frame);
  EXPECT_EQ(frame.right - frame.left, 960);
  EXPECT_EQ(frame.bottom - frame.top, 660);
  struct Expected {
    HWND control;
    RECT place;
    int fontHeight;
  };
  for (const Expected& e : {Expected{m_form->GroupBox2, {12, 300, 890, 554}, 15},
                            Expected{m_form->btnEncoder, {611, 180, 854, 242}, 20},
                            Expected{m_form->btnBrowserDecode, {747, 60, 840, 98}, 15}}) {
    const RECT place = PlaceInParent(e.control);
    EXPECT_EQ(place.left, e.place.left);
    EXPECT_EQ(place.top, e.place.top);
    EXPECT_EQ(place.right, e.place.right);
    EXPECT_EQ(place.bottom, e.place.bottom);
    EXPECT_EQ(FontOf(e.control).lfHeight, -e.fontHeight);
  }
  const RECT edit = PlaceInParent(m_form->Edit1);
  EXPECT_EQ(edit.left, 17);
  EXPECT_EQ(edit.top, 66);
  EXPECT_EQ(edit.right - edit.left, 675);
  EXPECT_EQ(edit.bottom - edit.top, RealisedFont(m_form->Edit1).height + 12);
}

struct ScaleCase {
  const char* name;
  int dpi;
  int value;
  int scaled;
};

class LayoutScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScale, RoundsToNearestPixel) {
  EXPECT_EQ(Scale(GetParam().value, GetParam().dpi), GetParam().scaled);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutScale,
                         ::testing::Values(ScaleCase{"At96Unchanged", 96, 585, 585},
                                           ScaleCase{"At120", 120, 585, 731},
                                           ScaleCase{"At144", 144, 169, 254},
                                           ScaleCase{"At192Doubles", 192, 618, 1236},
                                           ScaleCase{"FontAt144", 144, 10, 15},
                                           ScaleCase{"ActionFontAt120", 120, 13, 16}),
                         CaseName<ScaleCase>);

}  // namespace
