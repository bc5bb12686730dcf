// SPDX-License-Identifier: GPL-3.0-or-later
// A small X client for the closing tests: it maps top-level windows that carry its process id
// (_NET_WM_PID), takes WM_DELETE_WINDOW (WM_PROTOCOLS) and says on standard output what it is
// asked. It ends when each of its windows has been asked to close, unless told to ignore that.
//   xclient [--windows N] [--framed] [--frame-pid] [--ignore] [--no-protocols]
//           [--machine NAME]
// --framed puts its first window inside a frame window, as a reparenting window manager does;
// --frame-pid puts the parent process's id on that frame, as some window managers put theirs;
// --machine sets WM_CLIENT_MACHINE (by default this machine's name).
// It prints "ready" once its windows are mapped, and "delete N" for each request to close
// window N. It ends by itself after a minute, so none outlives a broken test.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 1;
  bool framed = false, framePid = false, ignore = false, protocols = true;
  std::string machine(256, '\0');
  gethostname(machine.data(), machine.size() - 1);
  machine.resize(std::strlen(machine.c_str()));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--windows" && i + 1 < argc)
      count = std::atoi(argv[++i]);
    else if (a == "--framed")
      framed = true;
    else if (a == "--frame-pid")
      framePid = true;
    else if (a == "--ignore")
      ignore = true;
    else if (a == "--no-protocols")
      protocols = false;
    else if (a == "--machine" && i + 1 < argc)
      machine = argv[++i];
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t wmProtocols = atom(c, "WM_PROTOCOLS");
  const xcb_atom_t wmDelete = atom(c, "WM_DELETE_WINDOW");
  const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");
  const xcb_atom_t clientMachine = atom(c, "WM_CLIENT_MACHINE");
  const std::uint32_t pid = std::uint32_t(getpid());

  std::vector<xcb_window_t> windows;
  for (int i = 0; i < count; ++i) {
    xcb_window_t parent = screen->root;
    if (framed && i == 0) {
      parent = xcb_generate_id(c);
      xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 120, 100, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
      const std::uint32_t other = std::uint32_t(getppid());
      if (framePid)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, parent, netWmPid, XCB_ATOM_CARDINAL, 32, 1,
                            &other);
      xcb_map_window(c, parent);
    }
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 10, 10, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (protocols)
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmProtocols, XCB_ATOM_ATOM, 32, 1,
                          &wmDelete);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, clientMachine, XCB_ATOM_STRING, 8,
                        std::uint32_t(machine.size()), machine.data());
    xcb_map_window(c, w);
    windows.push_back(w);
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  say("ready");

  const std::time_t until = std::time(nullptr) + 60;
  std::size_t open = windows.size();
  while (std::time(nullptr) < until) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      if (xcb_connection_has_error(c)) return 3;
      usleep(10000);
      continue;
    }
    if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
      if (m->type == wmProtocols && m->format == 32 && m->data.data32[0] == wmDelete) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
          if (windows[i] != m->window) continue;
          say("delete " + std::to_string(i));
          if (!ignore) {
            xcb_destroy_window(c, m->window);
            xcb_flush(c);
            --open;
          }
        }
      }
    }
    std::free(e);
    if (open == 0) {
      xcb_disconnect(c);
      return 0;
    }
  }
  return 4;
}
