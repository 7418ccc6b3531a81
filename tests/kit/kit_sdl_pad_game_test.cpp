// A whole game played with a pad alone through the real program's frame
// loop and the SDL kit: a virtual game controller starts a game from the
// title, steers into the first enemy with the stick and the fast trigger,
// returns to the title, opens and closes the ranking page, and quits with
// Back+Start. The pad is driven from the frame loop's pass observer, one
// step per page the game is on.
#include "game/game.h"
#include "kit/kit.h"
#include "kit/sdl/kit_sdl_testing.h"
#include "shell/frame_loop.h"
#include "tests/kit/virtual_pad.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Driver {
  SDL_Joystick* pad = nullptr;
  std::vector<int> scenes;  // each page in the order it came
  int step = 0;             // index into the plan below
  int stepFrame = 0;        // passes since the step began
  int frames = 0;
  bool timedOut = false;
};

void button(SDL_Joystick* pad, SDL_GameControllerButton which, bool down) {
  SDL_JoystickSetVirtualButton(pad, which, down ? SDL_PRESSED : SDL_RELEASED);
}

void axis(SDL_Joystick* pad, SDL_GameControllerAxis which, int value) {
  SDL_JoystickSetVirtualAxis(pad, which, static_cast<Sint16>(value));
}

// A press after a short wait on the page: down for a few passes, then up;
// true once it is over (the step then starts again if the page stays).
bool pressed(Driver& d, SDL_GameControllerButton which) {
  if (d.stepFrame == 20) button(d.pad, which, true);
  if (d.stepFrame == 26) button(d.pad, which, false);
  return d.stepFrame >= 40;
}

void observe(const Game& game, int, void* context) {
  Driver& d = *static_cast<Driver*>(context);
  if (d.pad == nullptr) {
    d.pad = attachVirtualPad();
    return;
  }
  if (d.scenes.empty() || d.scenes.back() != game.scene) d.scenes.push_back(game.scene);
  ++d.stepFrame;
  if (++d.frames > 60 * 90 && !d.timedOut) {
    d.timedOut = true;  // stuck: quit below
    d.step = 6;
    d.stepFrame = 0;
  }
  // The page changed while a button may still be down: let it go.
  auto next = [&d] {
    for (SDL_GameControllerButton b :
         {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_START}) {
      button(d.pad, b, false);
    }
    ++d.step;
    d.stepFrame = 0;
  };
  switch (d.step) {
    case 0:  // title: South starts a game
      if (game.scene == ScenePlay)
        next();
      else if (pressed(d, SDL_CONTROLLER_BUTTON_A))
        d.stepFrame = 0;
      break;
    case 1:  // play: stick up-left with the fast trigger into the first enemy
      if (d.stepFrame == 1) {
        axis(d.pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
        axis(d.pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
        axis(d.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
      }
      if (game.scene == SceneGameOver) {
        axis(d.pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
        axis(d.pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
        axis(d.pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        next();
      }
      break;
    case 2:  // game over: Start back to the title
      if (game.scene == SceneTitle)
        next();
      else if (pressed(d, SDL_CONTROLLER_BUTTON_START))
        d.stepFrame = 0;
      break;
    case 3:  // title: West opens the ranking
      if (game.scene == SceneRanking)
        next();
      else if (pressed(d, SDL_CONTROLLER_BUTTON_X))
        d.stepFrame = 0;
      break;
    case 4:  // ranking: West closes it
      if (game.scene == SceneTitle)
        next();
      else if (pressed(d, SDL_CONTROLLER_BUTTON_X))
        d.stepFrame = 0;
      break;
    case 5:  // title: Back with Start quits
    case 6:
      if (d.stepFrame == 5) button(d.pad, SDL_CONTROLLER_BUTTON_BACK, true);
      if (d.stepFrame == 8) button(d.pad, SDL_CONTROLLER_BUTTON_START, true);
      break;
    default:
      break;
  }
}

TEST(KitSdlPadGame, APadPlaysFromTheTitleToTheRankingAndQuits) {
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("velsora-pad-game-" + std::to_string(getpid()));
  std::filesystem::create_directories(work / "config");
  std::filesystem::create_directory_symlink(std::string(VELSORA_SOURCE_DIR) + "/resource", work / "resource");
  std::filesystem::create_directory_symlink(std::string(VELSORA_SOURCE_DIR) + "/BGM", work / "BGM");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work);
  setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);

  Driver driver;
  setPassObserver(observe, &driver);
  const int status = runGame();
  setPassObserver(nullptr, nullptr);
  std::filesystem::current_path(before);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);

  EXPECT_EQ(status, 0);
  EXPECT_FALSE(driver.timedOut) << "the game got stuck at step " << driver.step;
  EXPECT_EQ(driver.scenes,
            (std::vector<int>{SceneTitle, ScenePlay, SceneGameOver, SceneTitle, SceneRanking, SceneTitle}));
}

}  // namespace
