// Program entry of zenvalo: reads the command line (shell/options.h), finds
// the data and save folders (shell/folders.h), then runs the game. Exit code
// 0, 2 for a bad command line, or -1 (255 to the shell) when the kit cannot
// start.
#include <cstdio>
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

void usePageTexts(const UiChoices& now) {
  setPageTexts(now.language == LanguageEnglish ? pageTextsEnglish : pageTextsJapanese);
}

// One way for every change: from the pages through the settings table to
// the file. The page's words reach the game before its next pass.
void playerChanged(UiChange change, const UiChoices& now) {
  usePageTexts(now);
  settings.remember(change, now);
}

// Ranked play's setup: the command line's server and name for this run,
// else the settings file's; the token beside the settings, the outbox
// beside data.dat.
RankedPlaySetup rankedSetup(const ProgramOptions& options) {
  RankedPlaySetup setup;
  const auto value = [](const char* key) {
    const auto found = settings.values.find(key);
    return found == settings.values.end() ? std::string() : found->second;
  };
  setup.server = options.serverGiven ? options.server : value("scoreboard-server");
  setup.name = options.nameGiven ? options.name : value("player-name");
  setup.mode = value("scoreboard-mode");
  const std::string::size_type slash = settings.path.find_last_of('/');
  if (slash != std::string::npos) setup.tokenPath = settings.path.substr(0, slash + 1) + "scoreboard-token";
  setup.outboxFolder = savePath("outbox");
  return setup;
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
  std::string notice;
  const UiChoices choices = settings.choose(options.settings, notice);
  if (!notice.empty()) {
    std::fprintf(stderr, "zenvalo: %s\n", notice.c_str());
    KitShowNotice(notice.c_str());
  }
  uiSetOptionLimits(settingPageLimits());
  uiInstall(choices, playerChanged);
  usePageTexts(choices);
  // Never while a replay is watched: its games are not the player's.
  if (options.replayFile.empty()) beginRankedPlay(rankedSetup(options));
  const int status = runGame();
  endReplaySession(stderr);
  endRankedPlay();
  return status;
}
