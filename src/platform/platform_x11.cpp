// SPDX-License-Identifier: GPL-3.0-or-later
// Asking X11 windows to close, as a window manager does on the close box (ICCCM
// WM_DELETE_WINDOW). libxcb is loaded at run time: the console scanner and a machine that has
// no X libraries (a server, Wayland alone) run without it, and the program never fails to
// start for want of it.
#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_x11.h"

namespace norvik::platform {

namespace {

// The few libxcb functions used, looked up once.
struct Xcb {
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) connectionHasError = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  decltype(&xcb_get_setup) getSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) setupRootsIterator = nullptr;
  decltype(&xcb_screen_next) screenNext = nullptr;
  decltype(&xcb_intern_atom) internAtom = nullptr;
  decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
  decltype(&xcb_query_tree) queryTree = nullptr;
  decltype(&xcb_query_tree_reply) queryTreeReply = nullptr;
  decltype(&xcb_query_tree_children) queryTreeChildren = nullptr;
  decltype(&xcb_query_tree_children_length) queryTreeChildrenLength = nullptr;
  decltype(&xcb_get_property) getProperty = nullptr;
  decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
  decltype(&xcb_get_property_value) getPropertyValue = nullptr;
  decltype(&xcb_get_property_value_length) getPropertyValueLength = nullptr;
  decltype(&xcb_send_event) sendEvent = nullptr;
  decltype(&xcb_get_input_focus) getInputFocus = nullptr;
  decltype(&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
  decltype(&xcb_flush) flush = nullptr;
  bool loaded = false;

  template <typename F>
  static bool bind(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }

  void load() {
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    loaded =
        bind(lib, connect, "xcb_connect") &&
        bind(lib, connectionHasError, "xcb_connection_has_error") &&
        bind(lib, disconnect, "xcb_disconnect") && bind(lib, getSetup, "xcb_get_setup") &&
        bind(lib, setupRootsIterator, "xcb_setup_roots_iterator") &&
        bind(lib, screenNext, "xcb_screen_next") && bind(lib, internAtom, "xcb_intern_atom") &&
        bind(lib, internAtomReply, "xcb_intern_atom_reply") &&
        bind(lib, queryTree, "xcb_query_tree") &&
        bind(lib, queryTreeReply, "xcb_query_tree_reply") &&
        bind(lib, queryTreeChildren, "xcb_query_tree_children") &&
        bind(lib, queryTreeChildrenLength, "xcb_query_tree_children_length") &&
        bind(lib, getProperty, "xcb_get_property") &&
        bind(lib, getPropertyReply, "xcb_get_property_reply") &&
        bind(lib, getPropertyValue, "xcb_get_property_value") &&
        bind(lib, getPropertyValueLength, "xcb_get_property_value_length") &&
        bind(lib, sendEvent, "xcb_send_event") && bind(lib, getInputFocus, "xcb_get_input_focus") &&
        bind(lib, getInputFocusReply, "xcb_get_input_focus_reply") && bind(lib, flush, "xcb_flush");
    // The library stays loaded for the life of the program.
  }
};

const Xcb* xcbLibrary() {
  static const Xcb xcb = [] {
    Xcb x;
    x.load();
    return x;
  }();
  return xcb.loaded ? &xcb : nullptr;
}

// A window tree far larger than any desktop's is not walked to its end.
constexpr std::size_t maxWindows = 200000;

class Display {
 public:
  explicit Display(const Xcb& x) : x_(x) {
    // Without DISPLAY libxcb would fall back on a default; no display means no window here.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    c_ = x_.connect(name, nullptr);
    if (c_ && x_.connectionHasError(c_)) {
      x_.disconnect(c_);
      c_ = nullptr;
    }
  }
  ~Display() {
    if (c_) x_.disconnect(c_);
  }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool open() const { return c_ != nullptr; }

  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* r = x_.internAtomReply(
        c_, x_.internAtom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

  std::vector<xcb_window_t> roots() {
    std::vector<xcb_window_t> out;
    for (xcb_screen_iterator_t it = x_.setupRootsIterator(x_.getSetup(c_)); it.rem;
         x_.screenNext(&it))
      out.push_back(it.data->root);
    return out;
  }

  // What one window tells of itself.
  struct Client {
    xcb_window_t window = 0;
    bool hasPid = false;
    std::uint32_t pid = 0;
    bool takesDelete = false;
    bool otherMachine = false;
  };

  // The top-level windows of the processes `pids`. Walks the tree level by level, each
  // level's requests sent together; a window that carries the _NET_WM_PID of one of them is
  // its top-level window and is not entered. Every other window is, as some window managers
  // put their own process id on the frames around the clients' windows.
  std::vector<Client> topLevelClients(const std::vector<std::uint64_t>& pids) {
    const xcb_atom_t netWmPid = atom("_NET_WM_PID");
    protocols_ = atom("WM_PROTOCOLS");
    deleteWindow_ = atom("WM_DELETE_WINDOW");
    const xcb_atom_t clientMachine = atom("WM_CLIENT_MACHINE");
    std::string host(256, '\0');
    if (gethostname(host.data(), host.size() - 1) != 0) host.clear();
    host.resize(std::strlen(host.c_str()));

    std::vector<Client> clients;
    if (netWmPid == XCB_ATOM_NONE || protocols_ == XCB_ATOM_NONE || deleteWindow_ == XCB_ATOM_NONE)
      return clients;
    std::vector<xcb_window_t> level = roots();
    std::size_t seen = 0;
    while (!level.empty() && seen < maxWindows) {
      std::vector<xcb_query_tree_cookie_t> trees;
      trees.reserve(level.size());
      for (const xcb_window_t w : level) trees.push_back(x_.queryTree(c_, w));
      std::vector<xcb_window_t> children;
      for (const xcb_query_tree_cookie_t cookie : trees) {
        // A window that went away meanwhile gives no reply.
        xcb_query_tree_reply_t* r = x_.queryTreeReply(c_, cookie, nullptr);
        if (!r) continue;
        const xcb_window_t* list = x_.queryTreeChildren(r);
        children.insert(children.end(), list, list + x_.queryTreeChildrenLength(r));
        std::free(r);
      }
      seen += children.size();
      struct Asked {
        xcb_get_property_cookie_t pid, protocols, machine;
      };
      std::vector<Asked> asked;
      asked.reserve(children.size());
      for (const xcb_window_t w : children)
        asked.push_back(
            {x_.getProperty(c_, 0, w, netWmPid, XCB_ATOM_CARDINAL, 0, 1),
             x_.getProperty(c_, 0, w, protocols_, XCB_ATOM_ATOM, 0, 64),
             x_.getProperty(c_, 0, w, clientMachine, XCB_GET_PROPERTY_TYPE_ANY, 0, 64)});
      std::vector<xcb_window_t> next;
      for (std::size_t i = 0; i < children.size(); ++i) {
        Client client;
        client.window = children[i];
        if (xcb_get_property_reply_t* r = x_.getPropertyReply(c_, asked[i].pid, nullptr)) {
          if (r->format == 32 && x_.getPropertyValueLength(r) >= 4) {
            client.hasPid = true;
            std::memcpy(&client.pid, x_.getPropertyValue(r), 4);
          }
          std::free(r);
        }
        if (xcb_get_property_reply_t* r = x_.getPropertyReply(c_, asked[i].protocols, nullptr)) {
          if (r->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(x_.getPropertyValue(r));
            const int n = x_.getPropertyValueLength(r) / 4;
            client.takesDelete = std::find(atoms, atoms + n, deleteWindow_) != atoms + n;
          }
          std::free(r);
        }
        if (xcb_get_property_reply_t* r = x_.getPropertyReply(c_, asked[i].machine, nullptr)) {
          // A window of a program on another machine (ssh -X) carries that machine's
          // process id, which means nothing here.
          const int n = x_.getPropertyValueLength(r);
          if (r->format == 8 && n > 0 && !host.empty()) {
            std::string machine(static_cast<const char*>(x_.getPropertyValue(r)), std::size_t(n));
            machine.resize(std::strlen(machine.c_str()));
            client.otherMachine = machine != host;
          }
          std::free(r);
        }
        if (client.hasPid && std::find(pids.begin(), pids.end(), client.pid) != pids.end())
          clients.push_back(client);
        else
          next.push_back(client.window);
      }
      level = std::move(next);
    }
    return clients;
  }

  void sendDelete(xcb_window_t window) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols_;
    event.data.data32[0] = deleteWindow_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    x_.sendEvent(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  }

  // Sends what is queued and waits until the server has handled it.
  void sync() {
    x_.flush(c_);
    std::free(x_.getInputFocusReply(c_, x_.getInputFocus(c_), nullptr));
  }

 private:
  const Xcb& x_;
  xcb_connection_t* c_ = nullptr;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};

}  // namespace

std::vector<bool> askX11WindowsToClose(const std::vector<std::uint64_t>& pids) {
  std::vector<bool> asked(pids.size(), false);
  if (std::none_of(pids.begin(), pids.end(), [](std::uint64_t p) { return p != 0; })) return asked;
  const Xcb* x = xcbLibrary();
  if (!x) return asked;
  Display display(*x);
  if (!display.open()) return asked;
  for (const Display::Client& client : display.topLevelClients(pids)) {
    if (!client.takesDelete || client.otherMachine || client.pid == 0) continue;
    for (std::size_t i = 0; i < pids.size(); ++i) {
      if (pids[i] != client.pid) continue;
      display.sendDelete(client.window);
      asked[i] = true;
    }
  }
  display.sync();
  return asked;
}

}  // namespace norvik::platform
