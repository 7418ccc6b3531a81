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

// Ranked play's notices, one row each: what R did, what the scoreboard
// said, what became of the game sent. Their words hold the run's own words
// ({1}, {2}, {3}: a difficulty, an address, a name, a reason as the client
// or the server gave it). The English row is also the program's line on
// stderr, whatever the player's language.
enum UiRankedNotice {
  UiRankedGameOn = 0,          // {1} difficulty
  UiRankedGameOnUnranked,      // {1} difficulty: a daily game that cannot rank
  UiRankedAsking,              // {1} difficulty, {2} server
  UiRankedNoGame,              // {1} reason: R did nothing
  UiRankedTicketKept,          // {1} difficulty
  UiRankedFreeGame,            // {1} reason: no ticket, a free game starts
  UiRankedNameRefused,         // {1} name, {2} reason
  UiRankedNotOnTicket,         // the game started on another clock
  UiRankedCannotKeep,          // {1} reason
  UiRankedSending,             // at a ranked game's game over
  UiRankedOff,                 // {1} reason
  UiRankedOffNoFolder,         // no folder for the token
  UiRankedOffTokenUnreadable,  // {1} file, {2} reason
  UiRankedRegistering,         // {1} name
  UiRankedRegisteringOn,       // {1} name, {2} server
  UiRankedCannotRegister,      // {1} reason
  UiRankedRegistered,          // {1} name
  UiRankedVerified,            // {1} score, {2} difficulty
  UiRankedVerifiedRank,        // {1} score, {2} difficulty, {3} rank
  UiRankedVerifiedOffBoard,    // {1} score, {2} difficulty
  UiRankedNoticeCount
};
extern const UiText uiRankedNotices[UiRankedNoticeCount];
// The row in `language` with its {n} replaced by words[n - 1].
std::string uiRankedNotice(UiRankedNotice which, const std::vector<std::string>& words, int language);

// What came of the browser's storage of the player's files (the page's
// KitNewsStorage* news; empty for any other news), in the pages' language
// (0 Japanese, 1 English): the scores will not be kept, and why. `why`, the
// browser's reason, is cut to keep the notice to a few lines.
std::string uiStorageNotice(KitNews news, const std::string& why, int language);
