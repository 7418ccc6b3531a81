// SpriteList: the ordered list that owns every SpriteObject of the running
// game. Objects are only appended; element 0 is the player. A walk reaches
// objects appended during it, since the end is looked up after each element.
#pragma once

#include <cstddef>
#include <list>

#include "sprites/sprite_object.h"

class SpriteImage;

class SpriteList {
 public:
  SpriteList() = default;
  SpriteList(const SpriteList&) = delete;
  SpriteList& operator=(const SpriteList&) = delete;
  ~SpriteList();

  // Appends; the list owns the object from now on.
  void add(SpriteObject* object);
  // Frees every object.
  void clear();
  // Object at that position, or null past the end.
  SpriteObject* at(int index) const;
  // First object of that kind in list order, or null.
  SpriteObject* findKind(int kind) const;
  // Frees the first dead object, if any: at most one per call.
  void removeFirstDead();
  // Draws every object in list order.
  void drawAll() const;

  // The per-frame update pass: homing steer, move, enemy fire.
  void updateAll(int frameNumber, SpriteImage* bulletSprite, SpriteImage* bounceBulletSprite,
                 SpriteImage* homingBulletSprite, int score, int difficulty);
  // Chooses the shooter's bullet picture and move mode from the score.
  void setPhase(int score, SpriteObject* shooter, SpriteImage* bulletSprite, SpriteImage* bounceBulletSprite,
                SpriteImage* homingBulletSprite, int difficulty);

  std::size_t count() const { return objects.size(); }

  // std::list: appending never moves an element or invalidates a walk's
  // position, and the end sentinel is fixed, so a walk sees later appends.
  std::list<SpriteObject*> objects;
};
