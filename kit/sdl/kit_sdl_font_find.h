// Where the text face comes from: each system has its own file
// (kit_sdl_font_fontconfig.cpp, kit_sdl_font_windows.cpp, kit_sdl_font_web.cpp)
// with these.
#pragma once

#include <string>

// The Japanese face the texts were laid out for, or the nearest one the
// system (or the game's own package) has: its file (UTF-8) and face index.
bool kitSdlFindJapaneseFace(std::string& file, int& index);
// A plain bold sans-serif of any language, for when no Japanese face is
// found: Latin letters and digits still show. `family` names it.
bool kitSdlFindPlainFace(std::string& file, int& index, std::string& family);
// What brings the Japanese face, for the notice when it is missing.
extern const char* const kitSdlJapaneseFontAdvice;
