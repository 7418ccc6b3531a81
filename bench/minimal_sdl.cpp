// The yardstick for the SDL kit: a minimal program written straight on SDL2,
// SDL2_image and SDL2_ttf that makes the same pictures the game makes through
// the kit, with the same textures, source rectangles and cached text
// textures, 60 frames a second on an absolute clock schedule.
//
//   minimal_sdl play FRAMES FONT RENDERER [SHOW]   the steady 300-object play
//                                           field (as kit_frame_bench), CPU per frame
//   minimal_sdl title FONT RENDERER [SHOW]  the title page until SIGTERM
//
// SHOW is how the picture reaches the screen: 1 (default) draws straight
// into a 640x480 window; a factor N draws into a 640x480 target texture and
// copies it N times larger (nearest) into a window of that size; fullscreen
// does the same in desktop fullscreen at the largest whole factor that fits,
// centred, black bars painted when the size changes (every frame on a
// renderer whose window buffer does not keep its pixels).
//
// FONT is the face's file, RENDERER an SDL render driver name (the one the
// kit chose, set up as the kit sets it up, so the two differ only by the
// kit). In play mode the objects
// are moved by the game's own update pass (headless kit: no window, no
// sound), and drawn here as SpriteObject::drawObject would, including the
// blend setting the last object leaves for the score text and the marker.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/frame_stats.h"
#include "bench/play_field.h"
#include "game/game.h"
#include "kit/kit.h"
#include "kit/headless/kit_headless.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

SDL_Renderer* renderer = nullptr;
TTF_Font* font = nullptr;
SDL_Texture* picture = nullptr;  // the 640x480 target when scaled
SDL_Rect pictureRect{0, 0, 640, 480};
int outputWidth = 0;
int outputHeight = 0;
bool windowKeepsPixels = false;

// Drawing goes to the picture texture when scaled.
void beginFrame() {
  if (picture != nullptr) SDL_SetRenderTarget(renderer, picture);
}

// The scaled present: bars, the picture copied into its rectangle, present.
void present() {
  if (picture != nullptr) {
    SDL_SetRenderTarget(renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const bool changed = w != outputWidth || h != outputHeight;
    if (changed) {
      outputWidth = w;
      outputHeight = h;
      int factor = std::min(w / 640, h / 480);
      if (factor < 1) factor = 1;
      pictureRect = SDL_Rect{(w - 640 * factor) / 2, (h - 480 * factor) / 2, 640 * factor, 480 * factor};
    }
    if (changed || !windowKeepsPixels) {
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
    }
    SDL_RenderCopy(renderer, picture, nullptr, &pictureRect);
  }
  SDL_RenderPresent(renderer);
}

SDL_Texture* loadPicture(const char* path) {
  SDL_Surface* loaded = IMG_Load(path);
  if (loaded == nullptr) {
    std::fprintf(stderr, "minimal_sdl: %s: %s\n", path, IMG_GetError());
    std::exit(1);
  }
  const bool alpha = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) || SDL_HasColorKey(loaded) == SDL_TRUE;
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!alpha) {  // black is transparent in a picture without alpha
    SDL_LockSurface(pixels);
    for (int row = 0; row < pixels->h; ++row) {
      auto* p = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(pixels->pixels) + row * pixels->pitch);
      for (int c = 0; c < pixels->w; ++c) p[c] = (p[c] & 0xFFFFFFu) == 0 ? 0u : (p[c] | 0xFF000000u);
    }
    SDL_UnlockSurface(pixels);
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
  SDL_FreeSurface(pixels);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

struct Text {
  SDL_Texture* texture;
  SDL_Rect target;
};

Text makeText(int x, int y, Uint8 r, Uint8 g, Uint8 b, const char* text) {
  SDL_Surface* surface = TTF_RenderUTF8_Solid(font, text, SDL_Color{r, g, b, 255});
  Text made{SDL_CreateTextureFromSurface(renderer, surface), SDL_Rect{x, y, surface->w, surface->h}};
  SDL_FreeSurface(surface);
  SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
  return made;
}

void drawText(const Text& text, Uint8 alpha) {
  SDL_SetTextureAlphaMod(text.texture, alpha);
  SDL_RenderCopy(renderer, text.texture, nullptr, &text.target);
}

void sleepUntil(std::int64_t deadline) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(deadline / 1000000000);
  when.tv_nsec = static_cast<long>(deadline % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

// Pumps events; false once asked to quit (SIGTERM arrives as SDL_QUIT).
bool pump() {
  SDL_Event event;
  bool quit = false;
  while (SDL_PollEvent(&event) != 0) quit = quit || event.type == SDL_QUIT;
  return !quit;
}

int runTitle() {
  SDL_Texture* title = loadPicture("resource/title.png");
  const Text texts[] = {
      makeText(240, 100, 255, 0, 255, "←　難易度変更　→"),
      makeText(300, 130, 255, 255, 255, "EASY"),
      makeText(250, 170, 200, 0, 255, "GAME ENTERキー"),
      makeText(250, 360, 255, 255, 255, "ランキング SPACEキー"),
  };
  const SDL_Rect all{0, 0, 640, 480};
  const std::int64_t start = monotonicNanos();
  for (std::int64_t frame = 0; pump(); ++frame) {
    beginFrame();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetTextureAlphaMod(title, 255);
    SDL_RenderCopy(renderer, title, &all, &all);
    for (const Text& text : texts) drawText(text, 255);
    sleepUntil(start + frame * 1000000000 / 60);
    present();
  }
  return 0;
}

int runPlay(int frames) {
  headless::reset();
  headless::setRecording(false);
  KitInit();
  Game* game = new Game();
  game->loadAssets();
  game->buildSprites();
  buildPlayField(*game);
  // The game's picture handles, each with the texture of its file.
  std::vector<SDL_Texture*> textures(16, nullptr);
  textures[static_cast<std::size_t>(game->playerSheet)] = loadPicture("resource/chara.png");
  textures[static_cast<std::size_t>(game->enemySheet)] = loadPicture("resource/chara.png");
  textures[static_cast<std::size_t>(game->bulletSheet)] = loadPicture("resource/tama.png");
  textures[static_cast<std::size_t>(game->effectSheet)] = loadPicture("resource/effects.png");
  const Text score = makeText(500, 0, 255, 255, 255, "SCORE:0");

  std::vector<double> frameCpu, drawCpu;
  std::vector<std::uint32_t> last(640 * 480);
  bool blend = false;  // the blend setting the last object left, as the kit keeps it
  Uint8 alpha = 255;
  const int warmUp = 30;
  const std::int64_t scheduleStart = monotonicNanos();
  std::int64_t start = 0;
  for (int frame = 0; frame < warmUp + frames && pump(); ++frame) {
    if (frame == warmUp) start = monotonicNanos();
    const double t0 = processCpuMicros();
    game->update(frame);
    beginFrame();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    drawText(score, alpha);
    for (const SpriteObject* o : game->sprites->objects) {
      const SpriteImage& img = *o->sprite;
      int left = img.srcX;
      if (img.frameCount > 1) {
        left = static_cast<int>((static_cast<long long>(o->animTick) / img.frameTicks) % img.frameCount *
                                img.cellWidth);
      }
      if (o->fading == 1) {
        blend = true;
        alpha = static_cast<Uint8>(o->alpha < 0 ? 0 : (o->alpha > 255 ? 255 : o->alpha));
      } else if (o->fading == 0) {
        blend = false;
        alpha = 255;
      }
      SDL_Texture* texture = textures[static_cast<std::size_t>(img.image)];
      const SDL_Rect source{left, img.srcY, img.cellWidth, img.cellHeight};
      const SDL_Rect target{static_cast<int>(o->x), static_cast<int>(o->y), img.cellWidth, img.cellHeight};
      SDL_SetTextureAlphaMod(texture, alpha);
      SDL_RenderCopy(renderer, texture, &source, &target);
    }
    const SpriteObject* player = game->sprites->at(0);
    SDL_SetRenderDrawBlendMode(renderer, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, alpha);
    const SDL_Rect marker{static_cast<int>(player->x + 15.0f), static_cast<int>(player->y + 15.0f), 3, 3};
    SDL_RenderFillRect(renderer, &marker);
    const double t1 = processCpuMicros();
    if (frame == warmUp + frames - 1) {
      const SDL_Rect all{0, 0, 640, 480};
      SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_ARGB8888, last.data(), 640 * 4);
    }
    sleepUntil(scheduleStart + static_cast<std::int64_t>(frame) * 1000000000 / 60);
    const double t2 = processCpuMicros();
    present();
    const double t3 = processCpuMicros();
    keepPlayFieldSteady(*game, frame);
    if (frame >= warmUp) {
      frameCpu.push_back((t1 - t0) + (t3 - t2));
      drawCpu.push_back(t1 - t0);
    }
  }
  const double seconds = static_cast<double>(monotonicNanos() - start) / 1e9;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::printf("renderer=%s objects=%zu intact=%d frames=%zu fps=%.2f\n", info.name, game->sprites->count(),
              playFieldIntact(*game) ? 1 : 0, frameCpu.size(), static_cast<double>(frameCpu.size()) / seconds);
  printFrameStats("frame_cpu", frameCpu);
  printFrameStats("update_draw_cpu", drawCpu);
  std::printf("picture=%016llx\n", static_cast<unsigned long long>(pictureHash(last)));
  delete game;
  KitEnd();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool play = (argc == 5 || argc == 6) && std::strcmp(argv[1], "play") == 0;
  const bool title = (argc == 4 || argc == 5) && std::strcmp(argv[1], "title") == 0;
  if (!play && !title) {
    std::fprintf(stderr, "usage: minimal_sdl play FRAMES FONT RENDERER [SHOW] | title FONT RENDERER [SHOW]\n");
    return 2;
  }
  const char* show = argc == (play ? 6 : 5) ? argv[argc - 1] : "1";
  const bool fullscreen = std::strcmp(show, "fullscreen") == 0;
  const int factor = fullscreen ? 1 : std::max(1, std::atoi(show));
  const char* fontPath = argv[play ? 3 : 2];
  const char* driver = argv[play ? 4 : 3];
  // The software renderer as the kit sets it up: into the window's plain X
  // image, not through an OpenGL texture.
  if (std::strcmp(driver, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) return 1;
  SDL_Window* window = SDL_CreateWindow(play ? "minimal-sdl-play" : "minimal-sdl", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640 * factor, 480 * factor,
                                        SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  int index = -1;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, driver) == 0) index = i;
  }
  renderer = SDL_CreateRenderer(
      window, index,
      index >= 0 && std::strcmp(driver, "software") == 0 ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  font = TTF_OpenFont(fontPath, 16);
  if (window == nullptr || renderer == nullptr || font == nullptr) {
    std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
    return 1;
  }
  if (fullscreen || factor > 1) {
    picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640, 480);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    windowKeepsPixels = std::strcmp(driver, "software") == 0;
  }
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  const int result = play ? runPlay(std::atoi(argv[2])) : runTitle();
  TTF_CloseFont(font);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
  return result;
}
