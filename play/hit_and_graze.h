// The hit test and graze scoring: the game's only way to lose and its only
// source of score.
#pragma once

class SpriteImage;
class SpriteList;

// Walks the list once from the object after the player (element 0): a hit
// ends the player's life, a graze that has passed adds its tier's points to
// `score` and, while `showPopups`, appends the tier's popup above the player.
void hitAndGraze(SpriteList* list, SpriteImage* popup100, SpriteImage* popup200, SpriteImage* popup300,
                 SpriteImage* popup500, SpriteImage* popup1000, bool showPopups, int& score);
