// The texts of the notices the program shows the player: missing files, the
// mute, no sound device. The kit shows whatever text it is handed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/kit_host.h"

// "2 files missing: resource/chara.png, resource/tama.png"; names that do
// not fit in maxCharacters end in "and N more". Empty for no files.
std::string uiMissingFilesNotice(const std::vector<std::string>& files, std::size_t maxCharacters = 78);

// What M did: "sound muted (M turns it back on)" or "sound on".
std::string uiMuteNotice(bool muted);
// Said once where the sound device could not be opened.
extern const char* const uiNoSoundNotice;
// Said when a watched replay has no more passes: the picture stands still.
extern const char* const uiReplayEndedNotice;

// What came of the browser's storage of the player's files (the page's
// KitNewsStorage* news; empty for any other news), in the pages' language
// (0 Japanese, 1 English): the scores will not be kept, and why. `why`, the
// browser's reason, is cut to keep the notice to a few lines.
std::string uiStorageNotice(KitNews news, const std::string& why, int language);
