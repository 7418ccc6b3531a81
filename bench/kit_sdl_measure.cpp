// Stand-alone measurement of the SDL kit under a real (or virtual) display:
// the frame pacing of KitFlip (600 flips, 10 s at 60 per second) and the cost
// of drawing one line of text with the text cache warm. Prints a small
// report; asserts nothing.
//   kit_sdl_measure [flips]
#include "kit/kit.h"
#include "kit/sdl/kit_sdl_testing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int flips = argc > 1 ? std::atoi(argv[1]) : 600;
  ChangeWindowMode(1);
  KitSetWindowTitle("kit-sdl-measure");
  if (KitInit() != 0) {
    return 1;
  }
  KitSetDrawTarget(KitBackScreen);
  using Clock = std::chrono::steady_clock;
  std::vector<double> intervals;
  intervals.reserve(static_cast<std::size_t>(flips));
  KitFlip();
  const auto start = Clock::now();
  auto last = start;
  for (int i = 0; i < flips; ++i) {
    KitClearScreen();
    KitDrawText(500, 0, KitColor(255, 255, 255), "SCORE:%d", i);
    KitFlip();
    const auto now = Clock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double seconds = std::chrono::duration<double>(last - start).count();
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  const KitSdlTestPacing pacing = KitSdlTestPacingInfo();
  std::printf("renderer %s, vsync claimed %d, refresh %d Hz, keeps 60/s schedule %d\n", pacing.rendererName,
              pacing.vsyncClaimed ? 1 : 0, pacing.refreshHz, pacing.keepsSchedule ? 1 : 0);
  std::printf("%d flips in %.3f s: %.3f frames per second\n", flips, seconds, flips / seconds);
  std::printf("frame interval ms: min %.3f median %.3f p99 %.3f max %.3f\n", sorted.front(),
              sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back());

  // Text with a warm cache: the same line drawn again and again.
  const int draws = 100000;
  KitDrawText(250, 360, KitColor(255, 255, 255), "ランキング SPACEキー");
  const long rasterised = KitSdlTestTextRasterisations();
  const auto textStart = Clock::now();
  for (int i = 0; i < draws; ++i) {
    KitDrawText(250, 360, KitColor(255, 255, 255), "ランキング SPACEキー");
  }
  KitFlip();  // the renderer's queued work is done by the present
  const double textSeconds = std::chrono::duration<double>(Clock::now() - textStart).count();
  std::printf("warm text line: %.3f us per KitDrawText (%d draws, %ld rasterised)\n", textSeconds * 1e6 / draws,
              draws, KitSdlTestTextRasterisations() - rasterised);
  const auto formatStart = Clock::now();
  for (int i = 0; i < draws; ++i) {
    KitDrawText(500, 0, KitColor(255, 255, 255), "SCORE:%d", 123456);
  }
  KitFlip();
  const double formatSeconds = std::chrono::duration<double>(Clock::now() - formatStart).count();
  std::printf("warm formatted line \"SCORE:%%d\": %.3f us per KitDrawText\n", formatSeconds * 1e6 / draws);
  KitEnd();
  return 0;
}
