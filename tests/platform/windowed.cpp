// SPDX-License-Identifier: GPL-3.0-or-later
// A program with one visible top-level window, for the closing tests: it ends (exit code 0)
// when its window is closed with WM_CLOSE, or, started with --ignore, leaves it open. It ends
// itself after two minutes (exit code 3), so none outlives a broken run.
#include <windows.h>

#include <cwchar>

namespace {

bool ignoreClose = false;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      if (!ignoreClose) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      ExitProcess(3);
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i)
    if (std::wcscmp(argv[i], L"--ignore") == 0) ignoreClose = true;
  WNDCLASSW type = {};
  type.lpfnWndProc = windowProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"NorvikTestWindow";
  RegisterClassW(&type);
  HWND window = CreateWindowExW(0, type.lpszClassName, L"Norvik test window", WS_OVERLAPPEDWINDOW,
                                10, 10, 200, 120, nullptr, nullptr, type.hInstance, nullptr);
  if (!window) return 2;
  ShowWindow(window, SW_SHOW);
  SetTimer(window, 1, 120000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
