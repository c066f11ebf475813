// Test tool for the installer's tests under Wine: reads a shortcut (.lnk) back
// through the shell's own IShellLinkW, as Explorer does when it starts one.
//
//   shell_link LINK    prints "target<TAB>PATH" and "folder<TAB>PATH" (the
//                      working folder as stored, environment variables
//                      unexpanded), UTF-8, one a line
//
// Exit status: 0 done, 1 the shortcut cannot be read, 2 usage.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) {
    return {};
  }
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

// Releases a COM interface pointer when it goes out of scope.
template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (pointer_ != nullptr) {
      pointer_->Release();
    }
  }
  Interface* operator->() const { return pointer_; }
  Interface** Out() { return &pointer_; }
  void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// COM for this thread, for the lifetime of main.
class ComScope {
 public:
  ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (ok_) {
      CoUninitialize();
    }
  }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

int PrintLink(const wchar_t* path) {
  const ComScope com;
  ComPointer<IShellLinkW> link;
  ComPointer<IPersistFile> file;
  if (!com.ok() ||
      FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())) || FAILED(file->Load(path, STGM_READ))) {
    std::fprintf(stderr, "shell_link: %s: cannot read the shortcut\n", Utf8(path).c_str());
    return 1;
  }
  wchar_t target[MAX_PATH * 4] = {};
  wchar_t folder[MAX_PATH * 4] = {};
  // SLGP_RAWPATH: the target as stored, not resolved against this machine.
  if (FAILED(link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH)) ||
      FAILED(link->GetWorkingDirectory(folder, MAX_PATH * 4))) {
    std::fprintf(stderr, "shell_link: %s: the shortcut has no path\n", Utf8(path).c_str());
    return 1;
  }
  std::printf("target\t%s\nfolder\t%s\n", Utf8(target).c_str(), Utf8(folder).c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    std::fputs("usage: shell_link LINK\n", stderr);
    return 2;
  }
  return PrintLink(argv[1]);
}
