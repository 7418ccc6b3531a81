// Text drawing for the SDL kit: the Japanese face found through fontconfig,
// printf formatting into a reused buffer and a bounded cache of rendered
// strings, so that a frame drawing the same texts as the last one neither
// rasterises nor allocates.
#pragma once

#include "kit/kit.h"

#include <SDL.h>

#include <cstdarg>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

class KitSdlText {
 public:
  static constexpr std::size_t cacheCapacity = 256;
  static constexpr int pixelSize = 16;

  struct CachedText {
    std::string key;  // the text followed by the four bytes of its colour
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
  };

  TTF_Font* font = nullptr;
  bool fontWarned = false;
  std::vector<char> formatted;
  std::string lookupKey;
  std::list<CachedText> recent;  // most recently drawn first
  std::unordered_map<std::string_view, std::list<CachedText>::iterator> byKey;
  long rasterisations = 0;
  // Set by open() when no Japanese face was found and another one is used:
  // what the player is told (naming the package that brings the face).
  std::string fallbackNotice;

  // Finds and opens the face; false (said on stderr) when there is none.
  bool open();
  void close();
  // printf into `formatted`; the length, or -1 for a bad format.
  int format(const char* format, va_list args);
  // Draws formatted[0..length) with its top-left corner at (x, y).
  int draw(SDL_Renderer* renderer, int x, int y, KitColour colour, int length, Uint8 alpha);
};

// The face for the kit's own lines: the Japanese face the texts use where
// the system has one, else the plain face ranked first for a bold
// sans-serif, of any language: its file and face index. False when there is
// neither.
bool kitSdlFindAnyFace(std::string& file, int& index);
