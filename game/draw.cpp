// Painting one frame of the current scene. draw sets no blend mode: the
// setting the last drawn sprite left in the kit stays in force for the HUD,
// the marker and the pages. That carry-over is part of the picture (a fading
// score popup drawn last dims the score line and the marker with it) and of
// every recorded call log, so draw must not reset the blend.
#include "game/game.h"
#include "game/page_texts.h"
#include "kit/kit.h"
#include "sprites/numbers.h"
#include "sprites/sprite_image.h"
#include "sprites/sprite_list.h"
#include "sprites/sprite_object.h"

namespace {

struct DifficultyName {
  const char* text;
  int x;
  int red, green, blue;
};

// Indexed by the menu cursor; every name stands at y 130.
const DifficultyName difficultyNames[4] = {
    {"EASY", 300, 255, 255, 255},
    {"NORMAL", 290, 0, 255, 0},
    {"HARD", 300, 0, 0, 255},
    {"EXTREME", 290, 255, 0, 0},
};
constexpr int DifficultyNameY = 130;

void drawDifficultyName(int cursor) {
  const DifficultyName& name = difficultyNames[cursor & 3];
  KitDrawText(name.x, DifficultyNameY, KitColor(name.red, name.green, name.blue), "%s", name.text);
}

}  // namespace

void Game::draw() const {
  switch (scene) {
    case SceneTitle:
      KitDrawImageRect(0, 0, 0, 0, 640, 480, titleSprite->image, 1, 0);
      KitDrawText(240, 100, KitColor(255, 0, 255), "%s", pageTexts().changeDifficulty);
      drawDifficultyName(menuCursor);
      KitDrawText(250, 170, KitColor(200, 0, 255), "%s", pageTexts().startGame);
      KitDrawText(250, 360, KitColor(255, 255, 255), "%s", pageTexts().showRanking);
      break;

    case ScenePlay: {
      KitClearScreen();
      KitDrawText(500, 0, KitColor(255, 255, 255), "SCORE:%d", score);
      sprites->drawAll();
      // A 3x3 marker over the player's centre, the point the hit test uses.
      const SpriteObject* player = sprites->at(0);
      const int left = truncToInt(player->x + 15.0f);
      const int top = truncToInt(player->y + 15.0f);
      const int right = truncToInt(player->x + 18.0f);
      const int bottom = truncToInt(player->y + 18.0f);
      KitDrawBox(left, top, right, bottom, KitColor(255, 0, 0));
      break;
    }

    case SceneRanking:
      KitClearScreen();
      KitDrawText(280, 330, KitColor(255, 255, 255), "%s", pageTexts().rankingBack);
      KitDrawText(290, 30, KitColor(255, 255, 255), "%s", pageTexts().rankingAll);
      KitDrawText(290, 50, KitColor(255, 255, 255), "%s", pageTexts().rankingTitle);
      // Red 285 is passed as it stands; the kit keeps its low eight bits (29).
      for (int i = 0; i < RankingSize; ++i) {
        KitDrawText(300, 70 + 20 * i, KitColor(285, 255, 255), "%d", ranking[i]);
      }
      break;

    case SceneGameOver:
      KitClearScreen();
      KitDrawText(300, 100, KitColor(255, 255, 255), "%s", pageTexts().difficulty);
      drawDifficultyName(menuCursor);
      KitDrawText(280, 200, KitColor(255, 255, 255), "SCORE:%d", score);
      KitDrawText(400, 330, KitColor(255, 255, 255), "%s", pageTexts().backToTitle);
      break;

    default:
      break;
  }
}
