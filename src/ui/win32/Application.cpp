// The application object over the Win32 message loop.
#include "cfgcodec/ui/win32/Application.h"

#include <commctrl.h>

#include "Layout.h"
#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/platform/PathsWin.h"
#include "cfgcodec/ui/win32/Modals.h"

TApplication* Application = nullptr;

namespace {

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  cfgcodec::RunGuarded(Application, [&] { result = ::DefWindowProcW(window, message, wParam, lParam); });
  return result;
}

// The hidden owner of the program's boxes. Without it a box would have no
// owner, or the main window as its owner, which it would then disable alone.
HWND CreateApplicationWindow(const std::wstring& title) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (::GetClassInfoExW(instance, cfgcodec::win32::kApplicationClassName, &windowClass) == 0) {
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ApplicationWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    windowClass.lpszClassName = cfgcodec::win32::kApplicationClassName;
    if (::RegisterClassExW(&windowClass) == 0) return nullptr;
  }
  // A popup that is never shown has no task-bar button.
  return ::CreateWindowExW(0, cfgcodec::win32::kApplicationClassName, title.c_str(), WS_POPUP, 0, 0, 0,
                           0, nullptr, nullptr, instance, nullptr);
}

}  // namespace

TApplication::TApplication() {
  // A box without its owner still shows; nothing here may throw, since no
  // box could report it yet.
  m_handle.reset(CreateApplicationWindow(Title()));
  Application = this;
}

TApplication::~TApplication() {
  m_forms.Clear();
  m_handle.reset();
  m_apartment.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  m_apartment.emplace();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
}

void TApplication::Run() {
  if (MainForm() == nullptr || MainForm()->Handle() == nullptr) return;
  const HWND main = MainForm()->Handle();
  // The first ShowWindow of a process with SW_SHOWDEFAULT takes the show
  // command it was started with: maximised, minimised, or normal.
  ::ShowWindow(main, SW_SHOWDEFAULT);
  ::UpdateWindow(main);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The form's Tab order and keyboard use, as in a dialog.
    const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && root != m_handle.get() && ::IsDialogMessageW(root, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void TApplication::ShowException(const Exception& error) {
  cfgcodec::win32::CurrentModals().ShowMessage(cfgcodec::win32::MessageRequest{
      Handle(), Title(), cfgcodec::win32::Wide(error.Message()), MB_OK | MB_ICONSTOP});
}

std::wstring TApplication::ExeName() const {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring TApplication::Title() const {
  std::wstring name = ExeName();
  name = std::wstring(cfgcodec::platform::NamePart(std::wstring_view(name)));
  const std::size_t extension = name.rfind(L'.');
  if (extension != std::wstring::npos && extension != 0) name.erase(extension);
  return name;
}
