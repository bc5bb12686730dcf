// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 half of closing the browsers on POSIX systems, for platform_posix.cpp.
#pragma once

#include <cstdint>
#include <vector>

namespace norvik::platform {

// Sends WM_DELETE_WINDOW to every top-level window of the display named by DISPLAY whose
// _NET_WM_PID is one of `pids` (0 stands for no process) and that takes that message. Gives,
// for each pid in order, whether at least one of its windows was asked. No display, one that
// cannot be opened or a machine without libxcb gives false for each: not an error.
std::vector<bool> askX11WindowsToClose(const std::vector<std::uint64_t>& pids);

}  // namespace norvik::platform
