// Whether a window manager runs, asked of X itself (see the header).
#include "kit/sdl/kit_sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

bool kitSdlWindowManagerRuns(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL's window info says which window system the window lives on; a failed query or any answer
  // but X11 falls back to yes, as the header describes.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  // The library is opened by its soname at run time and closed again at the end of the call, so
  // the kit itself never links against libX11.
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (x11 == nullptr) {
    return true;
  }
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using RootWindow = Window (*)(Display*);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(x11, "XInternAtom"));
  auto rootWindow = reinterpret_cast<RootWindow>(SDL_LoadFunction(x11, "XDefaultRootWindow"));
  auto getProperty = reinterpret_cast<GetProperty>(SDL_LoadFunction(x11, "XGetWindowProperty"));
  auto xFree = reinterpret_cast<Free>(SDL_LoadFunction(x11, "XFree"));
  bool found = true;
  // The answer turns on X only when all four functions were found; if any one is missing, found
  // stays true.
  if (internAtom != nullptr && rootWindow != nullptr && getProperty != nullptr && xFree != nullptr) {
    Display* display = info.info.x11.display;
    // With only-if-exists set to True, an atom that no client ever interned comes back as None, so
    // no window manager has announced itself and found stays false.
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    found = false;
    if (check != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long remaining = 0;
      unsigned char* data = nullptr;
      // Asks the default root window for one item of type WINDOW under the check atom, starting at
      // offset 0 and deleting nothing.
      if (getProperty(display, rootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                      &remaining, &data) == Success) {
        // Only a property that really is of type WINDOW and holds exactly one item counts. An
        // absent property succeeds with type None and count 0, so it reads as no window manager.
        found = type == XA_WINDOW && count == 1;
        if (data != nullptr) {
          xFree(data);
        }
      }
    }
  }
  SDL_UnloadObject(x11);
  return found;
}
