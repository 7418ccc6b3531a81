// A whole play frame through the SDL kit: Game::update, Game::draw and
// KitFlip's present on the steady 300-object field, CPU time per frame (the
// pacing sleep costs no CPU). bench/minimal_sdl.cpp makes the same draws on
// SDL2 directly; run.sh runs both and reports the ratio.
//   kit_frame_bench [frames [SHOW [notice]]]   (run where resource/ and BGM/ are)
// SHOW: 1 (default), a whole factor N, or fullscreen (as zenvalo's options);
// notice: a notice stays on screen throughout (a new one every 4 s).
// Prints key=value lines: the renderer, CPU per frame, CPU of update + draw
// alone, the frame rate and a hash of the last frame's picture.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_stats.h"
#include "bench/play_field.h"
#include "game/game.h"
#include "kit/kit.h"
#include "kit/kit_host.h"
#include "kit/sdl/kit_sdl_testing.h"
#include "sprites/sprite_list.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  const bool fullscreen = argc > 2 && std::strcmp(argv[2], "fullscreen") == 0;
  const bool notice = argc > 3 && std::strcmp(argv[3], "notice") == 0;
  KitPresentation presentation;
  presentation.scale = argc > 2 && !fullscreen ? std::atoi(argv[2]) : 1;
  presentation.fullscreen = fullscreen;
  KitSetPresentation(presentation);
  ChangeWindowMode(1);
  KitSetWindowTitle("velsora-kit-frame-bench");
  if (KitInit() != 0) return 1;
  KitSetDrawTarget(KitBackScreen);
  Game* game = new Game();
  game->loadAssets();
  game->buildSprites();
  buildPlayField(*game);

  std::vector<double> frameCpu, drawCpu;
  frameCpu.reserve(static_cast<std::size_t>(frames));
  drawCpu.reserve(static_cast<std::size_t>(frames));
  std::vector<std::uint32_t> last(640 * 480);
  const int warmUp = 30;  // text cache and first-use costs out of the figures
  std::int64_t start = 0;
  for (int frame = 0; frame < warmUp + frames; ++frame) {
    if (frame == warmUp) start = monotonicNanos();
    if (notice && frame % 240 == 0) {
      // Posted outside the timed parts; a new text each time, so one is
      // always in its five seconds.
      const std::string text = "bench notice " + std::to_string(frame / 240) + ": score not saved";
      KitShowNotice(text.c_str());
    }
    const double t0 = processCpuMicros();
    game->update(frame);
    game->draw();
    const double t1 = processCpuMicros();
    if (frame == warmUp + frames - 1) {
      // The back screen is the render target between kit calls.
      SDL_Rect all{0, 0, 640, 480};
      SDL_RenderReadPixels(KitSdlTestRenderer(), &all, SDL_PIXELFORMAT_ARGB8888, last.data(), 640 * 4);
    }
    const double t2 = processCpuMicros();
    if (KitFlip() != 0) break;
    const double t3 = processCpuMicros();
    keepPlayFieldSteady(*game, frame);
    if (frame >= warmUp) {
      frameCpu.push_back((t1 - t0) + (t3 - t2));
      drawCpu.push_back(t1 - t0);
    }
  }
  const double seconds = static_cast<double>(monotonicNanos() - start) / 1e9;
  const KitSdlTestPacing pacing = KitSdlTestPacingInfo();
  std::printf("renderer=%s objects=%zu intact=%d frames=%zu fps=%.2f\n", pacing.rendererName,
              game->sprites->count(), playFieldIntact(*game) ? 1 : 0, frameCpu.size(),
              static_cast<double>(frameCpu.size()) / seconds);
  printFrameStats("frame_cpu", frameCpu);
  printFrameStats("update_draw_cpu", drawCpu);
  std::printf("picture=%016llx\n", static_cast<unsigned long long>(pictureHash(last)));
  delete game;
  KitEnd();
  return 0;
}
