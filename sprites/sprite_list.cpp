// SpriteList operations other than the update pass.
#include "sprites/sprite_list.h"

// The list owns its objects: the destructor calls clear, which deletes every one, and
// removeFirstDead deletes one. at counts positions from the front, so it costs a walk of the list,
// and findKind returns the first match in list order.
SpriteList::~SpriteList() { clear(); }

void SpriteList::add(SpriteObject* object) { objects.push_back(object); }

void SpriteList::clear() {
  for (SpriteObject* object : objects) delete object;
  objects.clear();
}

SpriteObject* SpriteList::at(int index) const {
  int i = 0;
  for (SpriteObject* object : objects) {
    if (i == index) return object;
    ++i;
  }
  return nullptr;
}

SpriteObject* SpriteList::findKind(int kind) const {
  for (SpriteObject* object : objects) {
    if (object->kind == kind) return object;
  }
  return nullptr;
}

void SpriteList::removeFirstDead() {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if ((*it)->dead) {
      delete *it;
      // Erasing invalidates it, so the walk must return here rather than continue.
      objects.erase(it);
      return;
    }
  }
}

void SpriteList::drawAll() const {
  for (const SpriteObject* object : objects) object->drawObject();
}
