// The files the game loads, by their paths below the data folder: one list
// for the loading (game/assets.cpp) and for the search for a portable copy
// (shell/folders.cpp), which counts a folder only when it holds all of them.
#pragma once

namespace gameFile {
constexpr const char* chara = "resource/chara.png";
constexpr const char* bullets = "resource/tama.png";
constexpr const char* effects = "resource/effects.png";
constexpr const char* title = "resource/title.png";
constexpr const char* cursorSound = "resource/se_sorunami_system44.mp3";
constexpr const char* startSound = "resource/se_sorunami_system46.mp3";
constexpr const char* rankingSound = "resource/se_sorunami_system47.mp3";
constexpr const char* music = "BGM/main.mp3";
// The Japanese face the page's build packs (only the glyphs the game draws);
// elsewhere the system's fonts serve, so no other build holds it.
constexpr const char* packedFace = "resource/font/velsora-gothic.ttf";
}  // namespace gameFile

// The folders of the data folder that every file above lies in.
inline constexpr const char* gameDataFolders[] = {"resource/", "BGM/"};

inline constexpr const char* gameFiles[] = {
    gameFile::chara,       gameFile::bullets,    gameFile::effects,      gameFile::title,
    gameFile::cursorSound, gameFile::startSound, gameFile::rankingSound, gameFile::music,
};
