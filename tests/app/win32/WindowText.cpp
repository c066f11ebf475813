// Test tool for the window program's end-to-end tests under Wine: prints what
// X11 tools cannot see of a Win32 window, because child controls are no X
// windows of their own, and drops files on it as the shell would. Run under
// the same wineserver as the program.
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
//   window_text drop TITLE PROGRAM X Y FILE...
//                            drops the files on that window at client
//                            coordinates X, Y, as the shell would: the
//                            file list is written into the window's process
//                            (a list made here would arrive empty there) and
//                            WM_DROPFILES posted to it
//
// Fields are separated by tabs; text is UTF-8, with control characters (a line
// feed in a label, say) written as \xHH so that one window stays one line.
// Rectangles are x,y,w,h; a control's x and y are relative to the client area
// of the top-level window, which is what a click at client coordinates hits.
//
// Exit status: 0 done, 1 no visible window with that title, 2 usage.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The shell's file list, DROPFILES and the names after it, written into the
// process of `window`. Once posted there it is the window's, which hands it
// back with DragFinish; it is never freed here.
int DropFiles(const std::wstring& title, const std::wstring& program, POINT point,
              const std::vector<std::wstring>& files) {
  Search search{title, program};
  EnumWindows(MatchOne, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fprintf(stderr, "window_text: no visible window titled \"%s\"\n", Field(title).c_str());
    return 1;
  }
  std::vector<char> block(sizeof(DROPFILES));
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.pt = point;
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof header);
  std::wstring names;
  for (const std::wstring& file : files) {
    names += file;
    names += L'\0';
  }
  names += L'\0';
  const auto* bytes = reinterpret_cast<const char*>(names.data());
  block.insert(block.end(), bytes, bytes + names.size() * sizeof(wchar_t));

  DWORD process = 0;
  GetWindowThreadProcessId(search.found, &process);
  const Handle target(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process));
  if (!target) {
    std::fprintf(stderr, "window_text: cannot open the window's process (error %lu)\n", GetLastError());
    return 1;
  }
  void* remote = VirtualAllocEx(target.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  SIZE_T written = 0;
  if (remote == nullptr || !WriteProcessMemory(target.get(), remote, block.data(), block.size(), &written) ||
      written != block.size()) {
    std::fprintf(stderr, "window_text: cannot write the file list into the window's process (error %lu)\n",
                 GetLastError());
    return 1;
  }
  if (!PostMessageW(search.found, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0)) {
    std::fprintf(stderr, "window_text: cannot post the drop (error %lu)\n", GetLastError());
    return 1;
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
  if (command == L"drop" && argc >= 7) {
    const POINT point{_wtoi(argv[4]), _wtoi(argv[5])};
    return DropFiles(argv[2], argv[3], point, std::vector<std::wstring>(argv + 6, argv + argc));
  }
  std::fputs("usage: window_text list | window_text tree TITLE [PROGRAM] | "
             "window_text drop TITLE PROGRAM X Y FILE...\n",
             stderr);
  return 2;
}
