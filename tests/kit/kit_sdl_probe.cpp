// A second process for the SDL kit tests: what needs its own process (a
// second running copy, a start without a display or without fonts) is done
// here and reported through the exit code and standard output.
//   kit_sdl_probe init CAPTION   exit 0 when KitInit succeeds, 3 when it fails
//   kit_sdl_probe hold CAPTION   KitInit, print "ready", run until killed
//   kit_sdl_probe text CAPTION   KitInit, draw two texts, print both results
#include "kit/kit.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kit_sdl_probe init|hold|text CAPTION\n");
    return 2;
  }
  const char* mode = argv[1];
  ChangeWindowMode(1);
  KitSetWindowTitle(argv[2]);
  if (KitInit() != 0) {
    return 3;
  }
  if (std::strcmp(mode, "hold") == 0) {
    std::printf("ready\n");
    std::fflush(stdout);
    while (KitFlip() == 0 && KitPumpMessages() == 0) {
    }
  } else if (std::strcmp(mode, "text") == 0) {
    KitSetDrawTarget(KitBackScreen);
    const int first = KitDrawText(0, 0, KitColor(255, 255, 255), "SCORE:%d", 100);
    const int second = KitDrawText(0, 20, KitColor(255, 255, 255), "ランキング");
    std::printf("%d %d\n", first, second);
  }
  KitEnd();
  return 0;
}
