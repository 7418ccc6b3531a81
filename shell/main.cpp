// Program entry of zenvalo: reads the command line (shell/options.h), finds
// the data and save folders (shell/folders.h), then runs the game. Exit code
// 0, 2 for a bad command line, or -1 (255 to the shell) when the kit cannot
// start.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "game/game_files.h"
#include "game/page_texts.h"
#include "game/save_failure.h"
#include "game/save_folder.h"
#include "kit/kit_host.h"
#include "kit/os/os.h"
#include "shell/folders.h"
#include "shell/frame_loop.h"
#include "shell/options.h"
#include "shell/ranked_play.h"
#include "shell/replay/replay_session.h"
#include "shell/screenshot_folder.h"
#include "shell/settings.h"
#include "ui/ui_host.h"

namespace {

// A score that could not be saved is told in the window as well as on
// stderr: a player started from a desktop menu never sees stderr.
void showSaveFailure(const char* what) { KitShowNotice((std::string("score not saved: ") + what).c_str()); }

// The player's settings file for the whole run: what the player changes
// (F11, M, a resized window, the options page) is written to it.
Settings settings;
// Ranked play is on with a name: the title page names R. Never while a
// replay is watched: its games are not the player's.
bool rankedOn = false;
bool rankedAllowed = false;

void usePageTexts(const UiChoices& now) {
  if (now.language == LanguageEnglish) {
    setPageTexts(rankedOn ? pageTextsEnglishRanked : pageTextsEnglish);
  } else {
    setPageTexts(rankedOn ? pageTextsJapaneseRanked : pageTextsJapanese);
  }
}

// Ranked play's setup from the run's choices (the settings table's rows,
// the command line's for this run): the token beside the settings, the
// outbox beside data.dat. The token's file is the player's alone: 0600 in a
// 0700 folder on Linux; on Windows the folder is in the user's profile,
// whose default ACL already gives no other user (only the user, SYSTEM and
// Administrators) access, so the file inherits it and needs none of its own.
RankedPlaySetup rankedSetup(const UiChoices& now) {
  RankedPlaySetup setup;
  setup.server = now.server;
  setup.name = now.name;
  setup.mode = now.mode == 1 ? "daily" : "ranked";
  const std::string::size_type slash = settings.path.find_last_of('/');
  if (slash != std::string::npos) setup.tokenPath = settings.path.substr(0, slash + 1) + "scoreboard-token";
  setup.outboxFolder = savePath("outbox");
  return setup;
}

// One way for every change: from the pages through the settings table to
// the file. The page's words reach the game before its next pass; a new
// scoreboard, name or mode is ranked play's at once.
void playerChanged(UiChange change, const UiChoices& now) {
  if (change == UiChangeScoreboard && rankedAllowed) rankedOn = changeRankedPlay(rankedSetup(now));
  usePageTexts(now);
  settings.remember(change, now);
}

// A web page served by the scoreboard itself plays there unless the player
// chose otherwise: the page, having asked its server whether it is one,
// hands the program its own address (web/page.js). Nowhere else is there a
// default scoreboard. An address the settings could not hold is none.
std::string pageScoreboard() {
  const char* page = std::getenv("VELSORA_PAGE_SCOREBOARD");
  if (page == nullptr || !uiTextProblem(UiTextServer, page).empty()) return std::string();
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions options;
  switch (parseProgramOptions(argc, argv, options, stdout, stderr)) {
    case OptionsResultDone:
      return 0;
    case OptionsResultInvalid:
      return 2;
    case OptionsResultRun:
      break;
  }

  // Without a data folder the game still starts, as it does with a missing
  // picture: the texts and the play work, the player is told why the rest
  // is missing.
  const FolderSources sources = currentFolderSources(options);
  const Folders folders = chooseFolders(sources);
  // A Windows player started from a shortcut sees no error stream: what the
  // game says from here on is kept in the save folder's log instead.
  osSendUnseenErrorsToLog(folders.saveDir, "zenvalo");
  if (!folders.dataFound) std::fputs(missingDataMessage(folders).c_str(), stderr);
  KitSetDataFolder(folders.dataDir.c_str(), {std::begin(gameDataFolders), std::end(gameDataFolders)});
  setSaveFolder(folders.saveDir.c_str());
  setSaveFailureHandler(showSaveFailure);
  uiSetScreenshotFolder(
      chooseScreenshotFolder(folders, currentPictureSources(osUserFolder(OsUserFolderHome), osWorkingFolder())));
  if (!folders.dataFound) {
    KitShowNotice("no data folder found: no pictures, sounds or music (--data-dir DIR names it)");
  }
  settings.path = Settings::defaultPath();
  if (!beginReplaySession(options.recordFile, options.replayFile, stderr, {settings.path})) return 2;
  settings.load();
  options.settings.textDefault[SettingIdScoreboardServer] = pageScoreboard();
  std::string notice;
  const UiChoices choices = settings.choose(options.settings, notice);
  if (!notice.empty()) {
    std::fprintf(stderr, "zenvalo: %s\n", notice.c_str());
    KitShowNotice(notice.c_str());
  }
  uiSetOptionLimits(settingPageLimits());
  uiInstall(choices, playerChanged);
  rankedAllowed = options.replayFile.empty();
  if (rankedAllowed) rankedOn = beginRankedPlay(rankedSetup(choices));
  usePageTexts(choices);
  const int status = runGame();
  endReplaySession(stderr);
  endRankedPlay();
  return status;
}
