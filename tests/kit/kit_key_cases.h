// The keys the kit tests check against their DirectInput codes: every key the
// game reads, the digits, and the keypad keys that must not pass for them
// (keypad Enter is not Enter, keypad 8 is not Up).
#pragma once

#include <SDL.h>

struct KeyCase {
  SDL_Scancode key;
  int code;
};

inline const KeyCase namedKeyCases[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_Z, 0x2C},    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_UP, 0xC8},   {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_KP_8, 0x48},   {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_2, 0x50},
};
