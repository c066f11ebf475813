// Test tool: drops one file on an X11 window as a file manager does, through
// the XDND protocol: it offers the file's URL (text/uri-list) from a window of
// its own, moves over the point, drops when the target accepts and hands the
// URL over when the target asks for it. The X server of the tests has no
// file manager, and xdotool cannot drag between programs.
// Usage: drop_file <window id> <x> <y> <absolute path>; x and y in the
// window's coordinates. Exit 0 when the target took the drop, 1 when it
// refused it or did not answer within 10 s, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr long kXdndVersion = 5;

// The path as a file URL: bytes outside the unreserved set and "/" escaped.
std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

class Dropper {
 public:
  explicit Dropper(Display* display)
      : m_display(display),
        m_source(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        m_aware(Intern("XdndAware")),
        m_selection(Intern("XdndSelection")),
        m_enter(Intern("XdndEnter")),
        m_position(Intern("XdndPosition")),
        m_status(Intern("XdndStatus")),
        m_drop(Intern("XdndDrop")),
        m_finished(Intern("XdndFinished")),
        m_copy(Intern("XdndActionCopy")),
        m_uriList(Intern("text/uri-list")) {
    XSelectInput(display, m_source, PropertyChangeMask);
  }
  ~Dropper() { XDestroyWindow(m_display, m_source); }
  Dropper(const Dropper&) = delete;
  Dropper& operator=(const Dropper&) = delete;

  // True when `target` took the drop of `url` at (x, y) of its own.
  bool Drop(Window target, int x, int y, const std::string& url) {
    if (!IsAware(target)) {
      std::fputs("drop_file: the window takes no drops (no XdndAware)\n", stderr);
      return false;
    }
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, target, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
    const Time time = ServerTime();
    XSetSelectionOwner(m_display, m_selection, m_source, time);
    m_data = url + "\r\n";

    Send(target, m_enter, {static_cast<long>(m_source), kXdndVersion << 24, static_cast<long>(m_uriList), 0, 0});
    Send(target, m_position, {static_cast<long>(m_source), 0, (static_cast<long>(rootX) << 16) | rootY,
                              static_cast<long>(time), static_cast<long>(m_copy)});
    bool accepted = false;
    if (!WaitFor([&](const XEvent& event) {
          if (event.type != ClientMessage || event.xclient.message_type != m_status) return false;
          accepted = (event.xclient.data.l[1] & 1) != 0;
          return true;
        })) {
      std::fputs("drop_file: no XdndStatus from the window\n", stderr);
      return false;
    }
    if (!accepted) {
      std::fputs("drop_file: the window refused the file\n", stderr);
      return false;
    }
    Send(target, m_drop, {static_cast<long>(m_source), 0, static_cast<long>(time), 0, 0});
    bool took = false;
    if (!WaitFor([&](const XEvent& event) {
          if (event.type != ClientMessage || event.xclient.message_type != m_finished) return false;
          // Version 5: bit 0 of l[1] says whether the drop was taken.
          took = (event.xclient.data.l[1] & 1) != 0;
          return true;
        })) {
      std::fputs("drop_file: no XdndFinished from the window\n", stderr);
      return false;
    }
    return took;
  }

 private:
  Atom Intern(const char* name) { return XInternAtom(m_display, name, False); }

  bool IsAware(Window target) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const bool aware = XGetWindowProperty(m_display, target, m_aware, 0, 1, False, XA_ATOM, &type, &format,
                                          &count, &after, &value) == Success &&
                       count == 1;
    if (value != nullptr) XFree(value);
    return aware;
  }

  // A timestamp of the server's: the time of a property change of our own.
  Time ServerTime() {
    const Atom stamp = Intern("CFGCODEC_DROP_TIME");
    XChangeProperty(m_display, m_source, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    Time time = CurrentTime;
    WaitFor([&](const XEvent& event) {
      if (event.type != PropertyNotify || event.xproperty.atom != stamp) return false;
      time = event.xproperty.time;
      return true;
    });
    return time;
  }

  void Send(Window target, Atom type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data) event.xclient.data.l[i++] = value;
    XSendEvent(m_display, target, False, NoEventMask, &event);
    XFlush(m_display);
  }

  // Hands the URL list to the window that asked for it, or says no.
  void Answer(const XSelectionRequestEvent& request, const std::string& data) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.selection == m_selection && request.target == m_uriList && request.property != None) {
      XChangeProperty(m_display, request.requestor, request.property, m_uriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
      reply.xselection.property = request.property;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
  }

  // Handles events until `done` says the one awaited came, or 10 s passed.
  // The target may ask for the data at any time, while the drag moves too.
  bool WaitFor(const std::function<bool(const XEvent&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XFlush(m_display);
    for (;;) {
      while (XPending(m_display) > 0) {
        XEvent event{};
        XNextEvent(m_display, &event);
        if (event.type == SelectionRequest) Answer(event.xselectionrequest, m_data);
        else if (done(event)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(left.count()));
    }
  }

  Display* m_display;
  Window m_source;
  std::string m_data;  // the URL list handed over
  Atom m_aware, m_selection, m_enter, m_position, m_status, m_drop, m_finished, m_copy, m_uriList;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 5 || argv[4][0] != '/') {
    std::fputs("usage: drop_file <window id> <x> <y> <absolute path>\n", stderr);
    return 2;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("drop_file: cannot open the display\n", stderr);
    return 1;
  }
  bool took = false;
  {
    Dropper dropper(display);
    took = dropper.Drop(target, std::atoi(argv[2]), std::atoi(argv[3]), FileUrl(argv[4]));
  }
  XCloseDisplay(display);
  return took ? 0 : 1;
}
