// Entry, frame loop and shutdown. One pass of the loop is one presented frame;
// the pace is that of KitFlip, and frameNumber is the game's only clock.
#include "shell/frame_loop.h"

#include "game/game.h"
#include "game/keys.h"
#include "kit/kit.h"
#include "sprites/numbers.h"
#include "ui/ui_host.h"

namespace {

PassObserver passObserver = nullptr;
void* passObserverContext = nullptr;
PassObserver secondObserver = nullptr;
void* secondObserverContext = nullptr;

enum StartPhase { StartPhaseLoadAssets = 0, StartPhaseNewGame = 1, StartPhaseRunning = 2 };

}  // namespace

void setPassObserver(PassObserver observer, void* context) {
  passObserver = observer;
  passObserverContext = context;
}

void setSecondPassObserver(PassObserver observer, void* context) {
  secondObserver = observer;
  secondObserverContext = context;
}

int runGame() {
  ChangeWindowMode(1);
  KitSetWindowTitle("Velsora");
  KitSetLogDraw(1);
  if (KitInit() == -1) return -1;

  Game* game = new Game();
  KitSetDrawTarget(KitBackScreen);
  int frameNumber = 0;
  int startPhase = StartPhaseLoadAssets;

  // The test comes first, so the very first call is a flip of the empty back
  // screen, and each later flip presents what the pass before drew.
  while (KitFlip() == 0 && KitPumpMessages() == 0 && KitClearScreen() == 0) {
    updateKeys();
    frameNumber = wrapAdd(frameNumber, 1);
    if (KitPumpMessages() != 0) break;
    KitPumpMessages();  // a second pump whose result the loop never looked at
    if (KitCheckKey(KeyEscape) == 1) break;

    switch (startPhase) {
      case StartPhaseLoadAssets:
        game->loadAssets();
        startPhase = StartPhaseNewGame;
        break;
      case StartPhaseNewGame:
        game->newGame(frameNumber);
        startPhase = StartPhaseRunning;
        break;
      default:
        game->update(frameNumber);
        game->draw();
        // O opens the options page on the title; never a call the game makes.
        uiSetOptionsReachable(game->scene == SceneTitle);
        if (passObserver) passObserver(*game, frameNumber, passObserverContext);
        if (secondObserver) secondObserver(*game, frameNumber, secondObserverContext);
        break;
    }
  }

  delete game;
  KitEnd();
  return 0;
}
