// The four difficulties. They shift the play rules' score windows and fire
// timers (play/) and are what the title menu offers (game/).
#pragma once

enum Difficulty {
  DifficultyEasy = 0,
  DifficultyNormal = 1,
  DifficultyHard = 2,
  DifficultyExtreme = 3,
};

constexpr int DifficultyCount = 4;
