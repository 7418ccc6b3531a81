// Linked into the window tests of sanitizer builds only. Mesa's software GL
// driver, which SDL loads and unloads again, leaks a little at exit; once
// unloaded it cannot be named by a suppression. Keeping it mapped for the
// whole process and naming it here lets LeakSanitizer judge everything else.
#include <dlfcn.h>

#include <string>

namespace {

struct KeepMesaMapped {
  KeepMesaMapped() {
    dlopen("swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib/aarch64-linux-gnu/dri/", "/usr/lib64/dri/",
                            "/usr/lib/dri/"}) {
      std::string path = std::string(dir) + "swrast_dri.so";
      if (dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr) break;
    }
  }
};

const KeepMesaMapped keepMesaMapped;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri\nleak:libX11\nleak:libfontconfig\nleak:libdbus\nleak:libSDL2\nleak:libxcb\n";
}
