// Benchmarks of the game logic on the headless kit: the cost of one play
// frame's update pass, dead-object removal and hit/graze test as the object
// count grows, and how many heap allocations a play frame makes.
//
// Every benchmark keeps its object population steady: the bullets swing back
// and forth on horizontal tracks well clear of the player's hit box and graze
// band, so nothing dies, nothing scores and nothing is appended.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/alloc_count.h"
#include "game/game.h"
#include "game/keys.h"
#include "kit/headless/kit_headless.h"
#include "kit/kit.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

// Frames between two reversals of every bullet: at 2 px per frame at most a
// bullet travels 120 px from where it started, so it never leaves the screen.
constexpr int SwingFrames = 60;
constexpr int Difficulty = DifficultyExtreme;

// One Game with its real pictures and sprite images, made once.
Game& sharedGame() {
  static Game* game = [] {
    if (chdir(VELSORA_SOURCE_DIR) != 0) std::perror("chdir to the source tree");
    headless::reset();
    headless::setRecording(false);
    KitInit();
    Game* g = new Game();
    g->loadAssets();
    g->buildSprites();
    return g;
  }();
  return *game;
}

// The player where a new game puts it, then `bullets` bullets on tracks above
// and below it. The player's centre row is y 256; a bullet's centre stays at
// least 20 rows away, outside the graze band (dy must be 19 or less).
void buildSteadyField(Game& game, int bullets, unsigned seed) {
  SpriteList& list = *game.sprites;
  list.clear();
  list.add(new SpriteObject(0, game.playerSprite, 320.0f, 240.0f, 0.0f, 0.0f, 1, true, 0, ObjectKindPlayer,
                            MoveModeNone, true, true, 0, 0));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> xs(130.0f, 500.0f);
  std::uniform_real_distribution<float> ys(0.0f, 200.0f);
  std::uniform_real_distribution<float> speeds(0.5f, 2.0f);
  for (int i = 0; i < bullets; ++i) {
    const float y = (i % 2 == 0) ? ys(rng) : 280.0f + ys(rng);
    const float vx = (i % 3 == 0) ? -speeds(rng) : speeds(rng);
    SpriteImage* picture = (i % 4 == 0) ? game.bounceBulletSprite : game.bulletSprite;
    list.add(new SpriteObject(0, picture, xs(rng), y, vx, 0.0f, 1, true, 0, ObjectKindBullet, MoveModeStraight,
                              true, false, 0, 0));
  }
}

void reverseBullets(SpriteList& list) {
  for (SpriteObject* o : list.objects) o->vx = -o->vx;
}

// The three logic steps of a play frame, as the play scene runs them.
void logicFrame(Game& game, int frame) {
  game.sprites->updateAll(frame, game.bulletSprite, game.bounceBulletSprite, game.homingBulletSprite, game.score,
                          Difficulty);
  game.sprites->removeFirstDead();
  game.hitAndGraze(game.sprites, game.popup100Sprite, game.popup200Sprite, game.popup300Sprite,
                   game.popup500Sprite, game.popup1000Sprite);
}

void BM_LogicFrame(benchmark::State& state) {
  Game& game = sharedGame();
  const int bullets = static_cast<int>(state.range(0)) - 1;
  buildSteadyField(game, bullets, 1);
  const std::size_t population = game.sprites->count();
  int frame = 0;
  for (auto _ : state) {
    logicFrame(game, frame);
    if (++frame % SwingFrames == 0) reverseBullets(*game.sprites);
  }
  if (game.sprites->count() != population || game.sprites->at(0)->life != 1 || game.score != 0) {
    state.SkipWithError("the field was not steady: an object died, was added or scored");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(population));
  state.counters["objects"] = static_cast<double>(population);
  // Seconds per object per frame (shown in ns by run.sh).
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(population),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LogicFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Heap allocations in steady logic frames: no enemy fires and nothing scores,
// so the frame has no new object to make.
void BM_SteadyLogicFrameAllocations(benchmark::State& state) {
  Game& game = sharedGame();
  buildSteadyField(game, 999, 2);
  int frame = 0;
  const long long before = alloccount::total();
  for (auto _ : state) {
    logicFrame(game, frame);
    if (++frame % SwingFrames == 0) reverseBullets(*game.sprites);
  }
  const long long news = alloccount::total() - before;
  state.counters["news"] = static_cast<double>(news);
  state.counters["news_per_frame"] =
      benchmark::Counter(static_cast<double>(news), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyLogicFrameAllocations)->Unit(benchmark::kMicrosecond);

// The whole play frame as the scene machine runs it (speed keys, spawn
// check, death check, steering, the three logic steps) followed by drawing
// through the headless kit with its recording off.
void BM_SteadyPlayFrameAllocations(benchmark::State& state) {
  Game& game = sharedGame();
  resetKeys();
  buildSteadyField(game, 999, 3);
  game.scene = ScenePlay;
  game.difficulty = Difficulty;
  game.score = 0;
  game.spawnCount = 0;
  game.showPopups = true;
  int frame = 0;
  const long long before = alloccount::total();
  for (auto _ : state) {
    game.update(frame);
    game.draw();
    if (++frame % SwingFrames == 0) reverseBullets(*game.sprites);
  }
  const long long news = alloccount::total() - before;
  if (game.scene != ScenePlay || game.sprites->count() != 1000)
    state.SkipWithError("the play frame was not steady");
  state.counters["news"] = static_cast<double>(news);
  state.counters["news_per_frame"] =
      benchmark::Counter(static_cast<double>(news), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyPlayFrameAllocations)->Unit(benchmark::kMicrosecond);

// Real fire: nine enemies round the edges shoot at the player, bullets fly
// off and are freed, grazes append popups. The player is kept alive and the
// score at 0 so the population settles. Reports heap allocations per object
// created (a SpriteObject and its list node make two).
void BM_FiringFrameAllocations(benchmark::State& state) {
  Game& game = sharedGame();
  resetKeys();
  SpriteList& list = *game.sprites;
  list.clear();
  list.add(new SpriteObject(0, game.playerSprite, 320.0f, 240.0f, 0.0f, 0.0f, 1, true, 0, ObjectKindPlayer,
                            MoveModeNone, true, true, 0, 0));
  const float spots[9][2] = {{0, 0},     {608, 0}, {0, 448},   {608, 448}, {288, 0},
                             {288, 448}, {0, 208}, {608, 208}, {150, 0}};
  for (int k = 0; k < 9; ++k) {
    list.add(new SpriteObject(0, game.enemySprite, spots[k][0], spots[k][1], 0.0f, 0.0f, 1, true, 0, k + 1,
                              MoveModeStraight, false, false, 60, 0));
  }
  game.scene = ScenePlay;
  game.difficulty = Difficulty;
  game.showPopups = true;
  game.spawnCount = 8;  // no scheduled enemy comes on top of these
  alloccount::watchSize(sizeof(SpriteObject));
  int frame = 0;
  const long long before = alloccount::total();
  const long long objectsBefore = alloccount::watched();
  for (auto _ : state) {
    game.update(frame);
    game.sprites->at(0)->life = 1;
    game.score = 0;
    ++frame;
  }
  const long long news = alloccount::total() - before;
  const long long objects = alloccount::watched() - objectsBefore;
  alloccount::watchSize(0);
  state.counters["objects_made"] = static_cast<double>(objects);
  state.counters["news"] = static_cast<double>(news);
  state.counters["news_per_object"] = objects > 0 ? static_cast<double>(news) / static_cast<double>(objects) : 0.0;
  state.counters["population"] = static_cast<double>(game.sprites->count());
}
BENCHMARK(BM_FiringFrameAllocations)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
