// MessageBoxW and IFileOpenDialog as the default modal parts, and the switch
// that lets tests replace them.
#include "cfgcodec/ui/win32/Modals.h"

#include <shobjidl.h>

#include <vector>

#include "cfgcodec/ui/Exceptions.h"
#include "cfgcodec/ui/Text.h"
#include "cfgcodec/ui/win32/Handles.h"

namespace cfgcodec::win32 {

namespace {

// A box owned by the hidden application window disables only that window.
// The other windows of the thread are disabled too while it is up, so that
// no click reaches the main window meanwhile, and enabled again afterwards.
class DisabledThreadWindows {
 public:
  explicit DisabledThreadWindows(HWND owner) : m_focus(::GetFocus()) {
    struct Context {
      HWND owner;
      std::vector<HWND>* disabled;
    } context{owner, &m_disabled};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
          auto& c = *reinterpret_cast<Context*>(parameter);
          if (window != c.owner && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
            c.disabled->push_back(window);
            ::EnableWindow(window, FALSE);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
  }
  ~DisabledThreadWindows() {
    for (HWND window : m_disabled)
      if (::IsWindow(window)) ::EnableWindow(window, TRUE);
    if (m_focus != nullptr && ::IsWindow(m_focus)) ::SetFocus(m_focus);
  }
  DisabledThreadWindows(const DisabledThreadWindows&) = delete;
  DisabledThreadWindows& operator=(const DisabledThreadWindows&) = delete;

 private:
  HWND m_focus;
  std::vector<HWND> m_disabled;
};

[[noreturn]] void ThrowDialogFailure(HRESULT result) {
  wchar_t code[16];
  ::wsprintfW(code, L"0x%08lX", static_cast<unsigned long>(result));
  throw Exception(u"The file dialog could not be shown (error " + Utf16(code) + u").");
}

class SystemModals final : public Modals {
 public:
  void ShowMessage(const MessageRequest& request) override {
    const DisabledThreadWindows disabled(request.owner);
    ::MessageBoxW(request.owner, request.text.c_str(), request.caption.c_str(), request.style);
  }

  std::optional<std::wstring> OpenFile(const FileOpenRequest& request) override {
    ComPtr<IFileOpenDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Put()));
    if (FAILED(result)) ThrowDialogFailure(result);
    // No options of our own: the chosen file need not exist (the next
    // action click tests it), and no file-system restriction is asked for,
    // so a pick outside the file system is possible and handled below.
    result = dialog->SetOptions(0);
    if (FAILED(result)) ThrowDialogFailure(result);
    // SetFolder, not SetDefaultFolder: the latter gives way to the folder the
    // dialog remembers from its last use.
    if (!request.defaultFolder.empty()) {
      ComPtr<IShellItem> folder;
      if (SUCCEEDED(::SHCreateItemFromParsingName(request.defaultFolder.c_str(), nullptr,
                                                  IID_IShellItem, reinterpret_cast<void**>(folder.Put()))))
        dialog->SetFolder(folder.Get());
    }
    const std::u16string suffix = DefaultSuffixFor(Utf16(request.defaultExtension));
    if (!suffix.empty()) {
      result = dialog->SetDefaultExtension(Wide(suffix).c_str());
      if (FAILED(result)) ThrowDialogFailure(result);
    }
    result = dialog->Show(request.owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    if (FAILED(result)) ThrowDialogFailure(result);
    ComPtr<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Put()))) return std::nullopt;
    // An item with no file-system path (a library, a device, a network
    // place that is not a share) cannot be an input: taken as a cancel.
    wchar_t* raw = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &raw)) || raw == nullptr) return std::nullopt;
    const CoTaskString path(raw);
    return std::wstring(path.get());
  }
};

SystemModals& SystemModalsInstance() {
  static SystemModals instance;
  return instance;
}

}  // namespace

Modals& CurrentModals() { return ModalSeam<Modals>::Current(SystemModalsInstance()); }

}  // namespace cfgcodec::win32
