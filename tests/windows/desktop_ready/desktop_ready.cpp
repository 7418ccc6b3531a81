// desktop_ready.exe: exits 0 once this Wine prefix can open a window on the
// X display it is started on, 1 when it cannot (yet).
//
// The first program that wants a window starts Wine's desktop process
// (explorer.exe /desktop), which loads the X11 driver, connects to DISPLAY
// and, in a new prefix, builds the font cache first. The program waits for
// it only ten seconds; on a loaded machine the desktop is sometimes later,
// and the program is then given Wine's null driver for the rest of its life:
// every window it asks for is refused. The desktop goes on starting, so a
// later program finds it ready. The tests run this one until it succeeds
// before they start the game, so that the game's first window never races
// the desktop's start.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"desktop-ready", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "desktop_ready: no window (error %lu)\n", GetLastError());
    return 1;
  }
  // Text drawn once: the fonts are loaded (and cached in a new prefix) here,
  // not in the game's first frame.
  HDC dc = GetDC(window);
  TextOutW(dc, 0, 0, L"Aa", 2);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return 0;
}
