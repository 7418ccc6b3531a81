// The texts of the notices the program shows the player: missing files, the
// mute, no sound device, the end of a watched replay, screenshots; and the
// pause marker's words. Each in the player's language (ui/ui_language.h);
// the kit shows whatever text it is handed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/kit_host.h"
#include "ui/ui_language.h"

// "2 files missing: resource/chara.png, resource/tama.png"; names that do
// not fit in maxCharacters bytes end in "and N more". Empty for no files.
std::string uiMissingFilesNotice(const std::vector<std::string>& files, std::size_t maxCharacters = 78,
                                 int language = UiLanguageEnglish);

// What M did: "sound muted (M turns it back on)" or "sound on".
std::string uiMuteNotice(bool muted, int language = UiLanguageEnglish);
// Said once where the sound device could not be opened.
extern const UiText uiNoSoundNotice;
// Said when a watched replay has no more passes: the picture stands still.
extern const UiText uiReplayEndedNotice;

// F12's notices: "screenshot saved: PATH", "screenshot not saved: REASON"
// (the reason is the system's, as stderr has it).
std::string uiScreenshotSavedNotice(const std::string& path, int language);
std::string uiScreenshotRefusedNotice(const std::string& reason, int language);

// Over the picture while paused: the marker and, under it, the keys that
// resume, open the options page and quit.
extern const UiText uiPauseMarker;
extern const UiText uiPauseHint;

// What came of the browser's storage of the player's files (the page's
// KitNewsStorage* news; empty for any other news), in the pages' language
// (0 Japanese, 1 English): the scores will not be kept, and why. `why`, the
// browser's reason, is cut to keep the notice to a few lines.
std::string uiStorageNotice(KitNews news, const std::string& why, int language);
