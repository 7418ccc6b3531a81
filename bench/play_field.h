// The play field both SDL frame benchmarks draw: the player, nine turrets
// that never fire, 290 bullets swinging on horizontal tracks clear of the
// player (so nothing dies, grazes or is added) and four score pictures whose
// fade is wound back before it ends. Kept steady frame after frame, so every
// measured frame draws the same 300 objects.
#pragma once

class Game;

constexpr int PlayFieldObjects = 300;

// Loads nothing: the Game's pictures must be loaded and its sprite images
// built. Puts the Game in play on EXTREME with the field above.
void buildPlayField(Game& game);
// Call after each update: swings the bullets back every 60 frames and
// rewinds the score pictures' fade.
void keepPlayFieldSteady(Game& game, int frame);
// True while the field still holds its 300 objects and nothing scored.
bool playFieldIntact(const Game& game);
