// Window class registration, creation at the monitor's density and the
// exception boundary of every form's window procedure.
#include "cfgcodec/ui/win32/Forms.h"

#include "Layout.h"
#include "cfgcodec/ui/ErrorPolicy.h"
#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/win32/Application.h"

namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The dialog manager steps into the panels when Tab moves the focus.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

void RegisterOnce(const wchar_t* className, WNDPROC procedure) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(instance, className, &existing) != 0) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  // The program's icon when it carries one; the system's otherwise.
  windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
  if (windowClass.hIcon == nullptr) windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  if (::RegisterClassExW(&windowClass) == 0)
    throw Exception(u"The window class could not be registered.");
}

}  // namespace

TForm::~TForm() { DestroyHandle(); }

void TForm::DestroyHandle() noexcept {
  // WM_NCDESTROY lets go of the handle on the way.
  if (m_handle != nullptr) ::DestroyWindow(m_handle.get());
  static_cast<void>(m_handle.release());
}

void TForm::CreateHandle(const wchar_t* className, const wchar_t* caption, int clientWidth,
                         int clientHeight) {
  RegisterOnce(className, &TForm::DispatchToForm);
  m_clientWidth = clientWidth;
  m_clientHeight = clientHeight;
  // Made at its designed size first; the monitor it lands on decides the scale.
  const HWND window = ::CreateWindowExW(kFormExStyle, className, caption, kFormStyle, CW_USEDEFAULT,
                                        CW_USEDEFAULT, clientWidth, clientHeight, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), this);
  if (window == nullptr) throw Exception(u"The window could not be created.");
  const UINT dpi = ::GetDpiForWindow(window);
  m_dpi = dpi != 0 ? static_cast<int>(dpi) : cfgcodec::win32::kDesignDpi;
  RECT frame{0, 0, cfgcodec::win32::Scale(clientWidth, m_dpi), cfgcodec::win32::Scale(clientHeight, m_dpi)};
  ::AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle, static_cast<UINT>(m_dpi));
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DPICHANGED: {
      m_dpi = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      if (Application != nullptr && Application->MainForm() == this) ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      // The window is gone, whoever destroyed it: nothing left to destroy.
      const HWND window = m_handle.release();
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      break;
  }
  return ::DefWindowProcW(Handle(), message, wParam, lParam);
}

LRESULT CALLBACK TForm::DispatchToForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* creating = static_cast<TForm*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
    // Held from the first message on, so the form answers those of its creation.
    creating->m_handle.reset(window);
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  cfgcodec::RunGuarded(Application, [&] { result = form->WindowProc(message, wParam, lParam); });
  if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return result;
}
