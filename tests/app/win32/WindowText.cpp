// Test tool for the window program's end-to-end tests under Wine: prints what
// X11 tools cannot see of a Win32 window, because child controls are no X
// windows of their own. Run under the same wineserver as the program.
//
//   window_text list         every top-level window: handle, process id,
//                            visible (0/1), class, the process's program
//                            file and the title
//   window_text tree TITLE [PROGRAM]
//                            the visible top-level window titled TITLE, of a
//                            process running the program file PROGRAM if
//                            given (other tests may show windows of the same
//                            title in the same wineserver) (its
//                            process id, class, frame and client rectangles
//                            on the screen, owner's class or -, title); every
//                            control in it (id, parent's id or 0, class,
//                            style, rectangle, visible, text); whether it
//                            is the foreground window (1/0); then the
//                            control that has the keyboard focus in that
//                            window's thread (id, class, text) or "none"
//
// Fields are separated by tabs; text is UTF-8, with control characters (a line
// feed in a label, say) written as \xHH so that one window stays one line.
// Rectangles are x,y,w,h; a control's x and y are relative to the client area
// of the top-level window, which is what a click at client coordinates hits.
//
// Exit status: 0 done, 1 no visible window with that title, 2 usage.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// Control characters would break the one-line-per-window output.
std::string Field(const std::wstring& text) {
  std::string out;
  for (const char c : Utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// WM_GETTEXT, not GetWindowTextW: across processes GetWindowTextW returns the
// window's stored caption, which an edit control does not keep up to date. A
// program that does not answer within the timeout gives "?" rather than a hang.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) == 0) {
    return L"?";
  }
  std::vector<wchar_t> buffer(length + 2, L'\0');
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                          SMTO_ABORTIFHUNG, 5000, &copied) == 0) {
    return L"?";
  }
  return std::wstring(buffer.data(), copied);
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The full Windows path of the program file the window's process runs; empty
// when the process cannot be asked.
std::wstring ProgramOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  const Handle handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
  if (!handle) {
    return {};
  }
  std::wstring path(MAX_PATH * 4, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(handle.get(), 0, path.data(), &size)) {
    return {};
  }
  path.resize(size);
  return path;
}

bool SameProgram(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

std::string Rect(int x, int y, int width, int height) {
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
         std::to_string(height);
}

void Line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

BOOL CALLBACK ListOne(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char handle[32];
  std::snprintf(handle, sizeof handle, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  Line(std::string(handle) + "\t" + std::to_string(process) + "\t" + (IsWindowVisible(window) ? "1" : "0") +
       "\t" + Field(ClassOf(window)) + "\t" + Field(ProgramOf(window)) + "\t" + Field(TextOf(window)));
  return TRUE;
}

struct Search {
  std::wstring title;
  std::wstring program;  // empty: any
  HWND found = nullptr;
};

BOOL CALLBACK MatchOne(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  if (IsWindowVisible(window) && TextOf(window) == search->title &&
      (search->program.empty() || SameProgram(ProgramOf(window), search->program))) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct Tree {
  HWND top = nullptr;
};

BOOL CALLBACK PrintControl(HWND control, LPARAM context) {
  const auto* tree = reinterpret_cast<const Tree*>(context);
  RECT rect{};
  GetWindowRect(control, &rect);
  // Screen to the top-level window's client coordinates.
  POINT origin{rect.left, rect.top};
  ScreenToClient(tree->top, &origin);
  const HWND parent = GetParent(control);
  const int parentId = parent == tree->top ? 0 : GetDlgCtrlID(parent);
  char style[16];
  std::snprintf(style, sizeof style, "0x%08lx", static_cast<unsigned long>(GetWindowLongW(control, GWL_STYLE)));
  Line("control\t" + std::to_string(GetDlgCtrlID(control)) + "\t" + std::to_string(parentId) + "\t" +
       Field(ClassOf(control)) + "\t" + style + "\t" +
       Rect(origin.x, origin.y, rect.right - rect.left, rect.bottom - rect.top) + "\t" +
       (IsWindowVisible(control) ? "1" : "0") + "\t" + Field(TextOf(control)));
  return TRUE;
}

int PrintTree(const std::wstring& title, const std::wstring& program) {
  Search search{title, program};
  EnumWindows(MatchOne, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fprintf(stderr, "window_text: no visible window titled \"%s\"\n", Field(title).c_str());
    return 1;
  }
  const HWND top = search.found;
  RECT frame{};
  GetWindowRect(top, &frame);
  RECT client{};
  GetClientRect(top, &client);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(top, &process);
  const HWND owner = GetWindow(top, GW_OWNER);
  Line("window\t" + std::to_string(process) + "\t" + Field(ClassOf(top)) + "\t" +
       Rect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top) + "\t" +
       Rect(origin.x, origin.y, client.right, client.bottom) + "\t" +
       (owner != nullptr ? Field(ClassOf(owner)) : std::string("-")) + "\t" + Field(title));
  Tree tree{top};
  EnumChildWindows(top, PrintControl, reinterpret_cast<LPARAM>(&tree));
  // Keys go to the focus of the foreground window, wherever the pointer is.
  Line(std::string("foreground\t") + (GetForegroundWindow() == top ? "1" : "0"));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) {
    Line("focus\t" + std::to_string(GetDlgCtrlID(info.hwndFocus)) + "\t" + Field(ClassOf(info.hwndFocus)) +
         "\t" + Field(TextOf(info.hwndFocus)));
  } else {
    Line("focus\tnone");
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  const std::wstring command = argc >= 2 ? argv[1] : L"";
  if (command == L"list" && argc == 2) {
    EnumWindows(ListOne, 0);
    return 0;
  }
  if (command == L"tree" && (argc == 3 || argc == 4)) {
    return PrintTree(argv[2], argc == 4 ? argv[3] : L"");
  }
  std::fputs("usage: window_text list | window_text tree TITLE [PROGRAM]\n", stderr);
  return 2;
}
