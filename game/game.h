// The Game: the one record holding the whole program state between frames,
// and its scene machine. Fields are grouped: the ranking and the menu, the
// kit's picture and sound handles, the sprite images, the object list, the
// play state. Every field has a constant initialiser, so nothing depends on
// their order; the trace and the tests name fields, never positions.
#pragma once

#include <array>

#include "play/difficulty.h"

class SpriteImage;
class SpriteList;

enum Scene {
  SceneTitle = 0,
  ScenePlay = 1,
  SceneRanking = 2,
  SceneGameOver = 3,
};

// The title menu: one entry per difficulty, wrapping at either end; a fresh
// program's cursor stands on TitleCursorStart.
constexpr int TitleCursorStart = DifficultyEasy;

constexpr int RankingSize = 10;
using RankingTable = std::array<int, RankingSize>;

class Game {
 public:
  // Every field starts at zero or null; then the scene is the title, the
  // cursor EASY and the sprite list a new empty one.
  Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game();

  // Start-up and scene machine.
  void loadAssets();
  void buildSprites();
  void newGame(int frameNumber);
  void update(int frameNumber);
  void draw() const;

  // Ranking table and its save file "data.dat".
  int loadRanking(int (&table)[RankingSize]);
  int saveRanking(RankingTable table);
  void insertScore(int (&table)[RankingSize], int score);

  // Play rules (play/), on this game's list, images and score.
  void spawnEnemies(int frameNumber, int difficulty);
  void hitAndGraze(SpriteList* sprites, SpriteImage* popup100Sprite, SpriteImage* popup200Sprite,
                   SpriteImage* popup300Sprite, SpriteImage* popup500Sprite, SpriteImage* popup1000Sprite);

  int ranking[RankingSize] = {};
  int scene = SceneTitle;
  int difficulty = DifficultyEasy;
  int menuCursor = TitleCursorStart;
  int playerSheet = 0;
  int enemySheet = 0;
  int bulletSheet = 0;
  int effectSheet = 0;
  int titleImage = 0;
  int cursorSound = 0;
  int startSound = 0;
  int bgm = 0;
  int rankingSound = 0;
  SpriteImage* playerSprite = nullptr;
  SpriteImage* enemySprite = nullptr;
  SpriteImage* bulletSprite = nullptr;
  SpriteImage* bounceBulletSprite = nullptr;
  SpriteImage* homingBulletSprite = nullptr;
  SpriteImage* popup200Sprite = nullptr;
  SpriteImage* popup100Sprite = nullptr;
  SpriteImage* popup300Sprite = nullptr;
  SpriteImage* popup500Sprite = nullptr;
  SpriteImage* popup1000Sprite = nullptr;
  SpriteImage* titleSprite = nullptr;
  SpriteList* sprites = nullptr;
  bool showPopups = false;
  int score = 0;
  int spawnCount = 0;

 private:
  void playFrame(int frameNumber);
  void freeSprites();
};
