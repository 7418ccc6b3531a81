// Recording and watching replays in the program (see the header). The kit's
// key-read hook sees every key read and counts the passes; the wall-clock
// seam gives the game one clock value per pass; the pass observer sees
// games start and end.
#include "shell/replay/replay_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "game/game.h"
#include "game/keys.h"
#include "game/ranking.h"
#include "game/save_folder.h"
#include "kit/kit_host.h"
#include "kit/kit_quote.h"
#include "kit/os/os.h"
#include "play/wall_clock.h"
#include "shell/frame_loop.h"
#include "shell/replay/input_script.h"
#include "shell/replay/replay_file.h"
#include "shell/replay/state_hash.h"
#include "ui/ui_host.h"
#include "ui/ui_notices.h"

namespace {

// The keys the game reads, in rising scan-code order: the only ones a replay
// needs to hold.
const std::vector<int>& namedKeys() {
  static const std::vector<int> codes = [] {
    std::vector<int> out;
    for (int code = 0; code < 256; ++code) {
      if (keyNameForCode(code) != nullptr) out.push_back(code);
    }
    return out;
  }();
  return codes;
}

// What one pass read, kept until the next pass begins (a key check or the
// game over may still come after the keyboard read).
struct PassRecord {
  bool open = false;
  bool keys[256] = {};
  bool clockRead = false;
  std::int64_t clock = 0;
  bool observed = false;  // update and draw ran
  bool gameStart = false;
  int difficulty = 0;
  bool gameOver = false;
  int score = 0;
  RankingTable ranking{};  // the Game's table after a game over
  // Checkpoints after this pass, for the session and for the last game.
  // The session's hash is taken after every pass while a session file is
  // written, since the pass that turns out to be the last one needs it.
  bool sessionCheck = false;
  std::uint64_t sessionHash = 0;
  bool gameCheck = false;
  std::uint64_t gameHash = 0;

  // The held keys into `out`, whose storage is reused from pass to pass.
  void keyList(std::vector<int>& out) const {
    out.clear();
    for (int code : namedKeys()) {
      if (keys[code]) out.push_back(code);
    }
  }
};

struct Recorder {
  std::int64_t pass = 0;  // keyboard reads so far
  PassRecord current;
  std::vector<int> keys;  // the current pass's keys as a list
  std::int64_t clockPass = -1;
  std::int64_t clockValue = 0;
  int lastScene = SceneTitle;
  ReplayTable sessionTable{};

  // The whole session, to --record FILE.
  std::FILE* sessionFile = nullptr;
  std::string sessionPath;
  ReplayWriter session;
  bool sessionFailed = false;
  // The last pass that ran the game: the session ends with its checkpoint.
  std::int64_t lastObserved = 0;
  std::uint64_t lastObservedHash = 0;
  bool lastObservedChecked = false;

  // A ranked game's clock: armed for the pass `ticketFrom`, whose game's
  // first pass is `ticketFirst` of its replay; in use from its start to its
  // game over.
  bool ticketArmed = false;
  bool ticketInUse = false;
  std::int64_t ticketBase = 0;
  std::int64_t ticketFrom = 0;
  std::int64_t ticketFirst = 0;

  // The game being played, for last-game.replay.
  bool gameActive = false;
  ReplayWriter game;
  ReplayTable gameTable{};
};

struct Player {
  InputScript script;
  std::int64_t pass = 0;
  const std::vector<int>* keys = nullptr;
  bool endNoted = false;
  std::string folder;  // the private save folder
};

std::unique_ptr<Recorder> recorder;
std::unique_ptr<Player> player;
std::int64_t (*systemClock)() = nullptr;
LastGameHandler lastGameHandler = nullptr;
// The verifier's passes a second on a ticket's clock.
constexpr std::int64_t TicketPassesPerSecond = 60;

std::int64_t readSystemClock() {
  if (systemClock != nullptr) return systemClock();
  return osWallClockSeconds();
}

ReplayTable tableOf(const int (&ranking)[RankingSize]) {
  ReplayTable out;
  for (int i = 0; i < RankingSize; ++i) out[static_cast<std::size_t>(i)] = ranking[i];
  return out;
}

// Title-menu moves from a fresh program's cursor to `difficulty`, the
// shorter way round (Right on a tie); negative: to the left.
int menuMovesTo(int difficulty) {
  const int right = ((difficulty - TitleCursorStart) % DifficultyCount + DifficultyCount) % DifficultyCount;
  return right <= DifficultyCount - right ? right : right - DifficultyCount;
}

// Passes of the last game's lead-in: assets, a new game, then a press and a
// release per menu move.
std::int64_t leadInPasses(int difficulty) {
  const int moves = menuMovesTo(difficulty);
  return 2 + 2 * (moves < 0 ? -moves : moves);
}

void writeSession() {
  Recorder& r = *recorder;
  if (r.sessionFile == nullptr) {
    r.session.text.clear();
    return;
  }
  const std::string& text = r.session.text;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), r.sessionFile) != text.size()) {
    std::fprintf(stderr, "zenvalo: cannot write the replay '%s': %s; the session is no longer recorded\n",
                 r.sessionPath.c_str(), std::strerror(errno));
    std::fclose(r.sessionFile);
    r.sessionFile = nullptr;
    r.sessionFailed = true;
  }
  r.session.text.clear();
}

// The last game's replay starts from a short lead-in that brings a fresh
// program to the title page with the same difficulty; the game's own passes
// follow as they were read. The game depends on nothing else from before its
// start: its first load of "data.dat" comes at its end, every random draw is
// seeded from the recorded clock, and the frame number only sets the phase
// of the sprites' animation, so the lead-in stays short rather than waiting
// on the title page as long as the session did.
void startGame(const PassRecord& pass, std::int64_t passNumber) {
  Recorder& r = *recorder;
  r.game = ReplayWriter();
  r.game.text = replayHeaderText(replayGameVersion(), replayBuild(), r.gameTable);
  r.game.text += "# the last game of a session: a lead-in to the title page, then the game from pass " +
                 std::to_string(passNumber) + "\n";
  r.game.steps({}, 2);  // assets, then a new game
  const int moves = menuMovesTo(pass.difficulty);
  const std::vector<int> move = {moves >= 0 ? KeyRight : KeyLeft};
  for (int i = 0; i < (moves < 0 ? -moves : moves); ++i) {
    r.game.steps(move, 1);
    r.game.steps({}, 1);
  }
  r.gameActive = true;
}

void writeLastGame(const PassRecord& pass) {
  Recorder& r = *recorder;
  r.game.footer(pass.ranking, &r.gameTable);
  r.game.end();
  std::string error;
  const std::string path = savePath(LastGameReplayName);
  if (!makeSaveFolder(error)) {
    std::fprintf(stderr, "zenvalo: cannot make the save folder '%s' for the last game's replay: %s\n",
                 saveFolder().c_str(), error.c_str());
  } else if (!writeFileAtomically(path, r.game.text, error)) {
    std::fprintf(stderr, "zenvalo: cannot write the last game's replay '%s': %s\n", path.c_str(), error.c_str());
  }
  if (lastGameHandler != nullptr) lastGameHandler(r.game.text, r.ticketInUse);
  r.ticketInUse = false;
  r.gameActive = false;
  r.game = ReplayWriter();
}

void closePass() {
  Recorder& r = *recorder;
  PassRecord& p = r.current;
  if (!p.open) return;
  p.keyList(r.keys);
  const std::vector<int>& keys = r.keys;
  r.session.pass(keys, p.clockRead, p.clock);
  if (p.gameOver) r.session.gameOver(p.score);
  if (p.sessionCheck) r.session.check(r.pass, p.sessionHash);
  if (p.observed) {
    r.lastObserved = r.pass;
    r.lastObservedHash = p.sessionHash;
    r.lastObservedChecked = p.sessionCheck;
  }
  writeSession();
  if (p.gameOver && r.sessionFile != nullptr) std::fflush(r.sessionFile);
  if (p.gameStart) startGame(p, r.pass);
  if (r.gameActive) {
    r.game.pass(keys, p.clockRead, p.clock);
    if (p.gameOver) r.game.gameOver(p.score);
    if (p.gameCheck) r.game.check(r.game.passes, p.gameHash);
    if (p.gameOver) writeLastGame(p);
  }
  p = PassRecord();
}

void recordKeyRead(int code, unsigned char* keys) {
  Recorder& r = *recorder;
  if (code < 0) {
    closePass();
    ++r.pass;
    r.current.open = true;
    for (int named : namedKeys()) r.current.keys[named] = keys[named] != 0;
    return;
  }
  // A key checked again later in the pass: the replay holds it as the game
  // last saw it (Escape is checked this way).
  if (r.current.open && code < 256 && keyNameForCode(code) != nullptr) r.current.keys[code] = *keys != 0;
}

// One value per pass, read from the system clock at the pass's first read:
// the game reads the clock several times in a pass, and a replay holds one.
std::int64_t recordClock() {
  Recorder& r = *recorder;
  if (r.clockPass != r.pass) {
    r.clockPass = r.pass;
    if (r.ticketInUse || (r.ticketArmed && r.pass == r.ticketFrom)) {
      r.clockValue = r.ticketBase + (r.ticketFirst + (r.pass - r.ticketFrom)) / TicketPassesPerSecond;
    } else {
      r.clockValue = readSystemClock();
    }
  }
  r.current.clockRead = true;
  r.current.clock = r.clockValue;
  return r.clockValue;
}

// Checkpoint hashes are computed from the state only; nothing here feeds
// back into the game.
void observePass(const Game& game, int, void*) {
  Recorder& r = *recorder;
  PassRecord& p = r.current;
  p.observed = true;
  if (r.ticketArmed && r.pass >= r.ticketFrom) {
    // The pass the ticket was armed for started the game on its difficulty,
    // or the ticket's clock is given up.
    r.ticketArmed = false;
    r.ticketInUse = r.pass == r.ticketFrom && r.lastScene == SceneTitle && game.scene == ScenePlay &&
                    leadInPasses(game.difficulty) + 1 == r.ticketFirst;
  }
  if (r.lastScene == SceneTitle && game.scene == ScenePlay) {
    p.gameStart = true;
    p.difficulty = game.difficulty;
    // What the game's load at its end will read, if nothing else writes
    // "data.dat" meanwhile.
    r.gameTable = loadedRankingFile(tableOf(game.ranking));
  }
  if (r.lastScene == ScenePlay && game.scene == SceneGameOver) {
    p.gameOver = true;
    p.score = game.score;
    p.ranking = tableOf(game.ranking);
  }
  r.lastScene = game.scene;

  if (p.gameOver || isCheckpointPass(r.pass)) p.sessionCheck = true;
  if (p.sessionCheck || r.sessionFile != nullptr) p.sessionHash = gameStateHash(game, r.pass);
  // The last game's replay numbers its passes from its lead-in, and a fresh
  // program holds no table until the game over loads it.
  if (p.gameStart || r.gameActive) {
    const std::int64_t gamePass = p.gameStart ? leadInPasses(p.difficulty) + 1 : r.game.passes + 1;
    if (p.gameOver || isCheckpointPass(gamePass)) {
      static const int freshTable[RankingSize] = {};
      p.gameCheck = true;
      p.gameHash = gameStateHash(game, gamePass, p.gameOver ? game.ranking : freshTable);
    }
  }
}

void playKeyRead(int code, unsigned char* keys) {
  Player& p = *player;
  if (code < 0) {
    ++p.pass;
    uiSetReplayProgress(p.pass, p.script.replay.endPasses);
    p.keys = p.script.keysForPass(p.pass);
    std::memset(keys, 0, 256);
    if (p.keys != nullptr) {
      for (int k : *p.keys) keys[k] = 1;
    } else if (!p.endNoted) {
      p.endNoted = true;
      // In the window too: a player who started it from a file manager
      // sees no terminal.
      std::printf("zenvalo: %s\n", uiReplayEndedNotice.english);
      std::fflush(stdout);
      uiShowNotice(uiReplayEndedNotice);
    }
    return;
  }
  bool recorded = p.keys != nullptr && std::find(p.keys->begin(), p.keys->end(), code) != p.keys->end();
  // The real Escape still quits.
  if (code == KeyEscape) {
    *keys = (*keys != 0 || recorded) ? 1 : 0;
  } else {
    *keys = recorded ? 1 : 0;
  }
}

std::int64_t playClock() {
  std::int64_t seconds = 0;
  if (player->script.replay.clockForPass(player->pass, seconds)) return seconds;
  return osWallClockSeconds();
}

bool beginWatching(const std::string& path, std::FILE* err) {
  player = std::make_unique<Player>();
  Player& p = *player;
  std::string text, error;
  std::error_code ec;
  if (!readScriptFile(path, text, error)) {
    std::fprintf(err, "zenvalo: cannot read the replay %s: %s\n", kitQuoted(path, 200).c_str(), error.c_str());
    return false;
  }
  if (!parseInputScript(text, p.script, error)) {
    std::fprintf(err, "zenvalo: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  if (!p.script.replay.header.present) {
    std::fprintf(err, "zenvalo: %s: line 1: not a replay (its first line must be 'velsora-replay %d')\n",
                 path.c_str(), ReplayFormatVersion);
    return false;
  }
  if (!replayFitsThisBuild(p.script.replay, error)) {
    std::fprintf(err, "zenvalo: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }

  std::string folder;
  if (!osMakePrivateTempFolder("velsora-replay", folder, error)) {
    std::fprintf(err, "zenvalo: cannot make a private folder to watch the replay in: %s\n", error.c_str());
    return false;
  }
  p.folder = folder;
  setSaveFolder(folder.c_str());
  const ReplayTable& table = p.script.replay.header.table;
  saveRankingFile(table);  // a failure is reported there
  if (loadedRankingFile() != table) {
    std::fprintf(err, "zenvalo: cannot write the replay's starting table in '%s'\n", folder.c_str());
    setSaveFolder(nullptr);
    std::filesystem::remove_all(folder, ec);
    return false;
  }
  KitSetKeyReadHook(playKeyRead);
  setWallClockSource(playClock);
  return true;
}

// Something other than a regular file at the recording's name (a FIFO
// would hold the start until a reader came, a device would take the whole
// session) is refused before anything runs; a missing file is made.
bool recordTargetIsFile(const std::string& path, std::string& reason) {
  if (!osPathExists(path)) return true;
  std::vector<unsigned char> none;
  return osReadRegularFile(path, OsReadWhole, 0, none, reason) || osReasonIsMissingFile(reason);
}

// The same file by its resolved path (links and dots taken out), or the
// same file under two names (a hard link).
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec, ec2;
  const std::filesystem::path ra = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  const std::filesystem::path rb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec2), ec2);
  if (!ec && !ec2 && ra == rb) return true;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool beginRecording(const std::string& recordFile, const std::vector<std::string>& ownFiles, std::FILE* err) {
  std::string reason;
  if (!recordFile.empty() && !recordTargetIsFile(recordFile, reason)) {
    std::fprintf(err, "zenvalo: cannot record to %s: %s\n", kitQuoted(recordFile, 200).c_str(), reason.c_str());
    return false;
  }
  // The ranking would be emptied at the start and the last game's replay
  // replaced at the first game over: the game's own files are never a
  // recording's.
  std::vector<std::string> own = {savePath("data.dat"), savePath(LastGameReplayName)};
  own.insert(own.end(), ownFiles.begin(), ownFiles.end());
  for (const std::string& file : own) {
    if (recordFile.empty() || file.empty() || !sameFile(recordFile, file)) continue;
    std::fprintf(err, "zenvalo: cannot record to %s: it is the game's own %s; choose another file\n",
                 kitQuoted(recordFile, 200).c_str(), kitQuoted(file, 200).c_str());
    return false;
  }
  recorder = std::make_unique<Recorder>();
  Recorder& r = *recorder;
  const ReplayTable start = loadedRankingFile();
  r.sessionTable = start;
  if (!recordFile.empty()) {
    r.sessionPath = recordFile;
    r.sessionFile = std::fopen(recordFile.c_str(), "wb");
    if (r.sessionFile == nullptr) {
      std::fprintf(err, "zenvalo: cannot write the replay '%s': %s; the session is not recorded\n",
                   recordFile.c_str(), std::strerror(errno));
    } else {
      r.session.text = replayHeaderText(replayGameVersion(), replayBuild(), start);
      writeSession();
    }
  }
  KitSetKeyReadHook(recordKeyRead);
  setWallClockSource(recordClock);
  setPassObserver(observePass, nullptr);
  return true;
}

}  // namespace

void setReplaySystemClock(std::int64_t (*clock)()) { systemClock = clock; }

void useTicketClock(std::int64_t base, int difficulty) {
  if (!recorder) return;
  Recorder& r = *recorder;
  r.ticketArmed = true;
  r.ticketBase = base;
  r.ticketFrom = r.pass + 1;
  r.ticketFirst = leadInPasses(difficulty) + 1;
}

bool ticketClockInUse() { return recorder && recorder->ticketInUse; }

void setLastGameHandler(LastGameHandler handler) { lastGameHandler = handler; }

bool beginReplaySession(const std::string& recordFile, const std::string& replayFile, std::FILE* err,
                        const std::vector<std::string>& ownFiles) {
  if (!replayFile.empty()) return beginWatching(replayFile, err);
  return beginRecording(recordFile, ownFiles, err);
}

void endReplaySession(std::FILE* err) {
  KitSetKeyReadHook(nullptr);
  setWallClockSource(nullptr);
  if (player) {
    std::error_code ec;
    std::filesystem::remove_all(player->folder, ec);
    setSaveFolder(nullptr);
    player.reset();
  }
  if (recorder) {
    setPassObserver(nullptr, nullptr);
    Recorder& r = *recorder;
    // A pass that read the keys but ran no update ended the loop (Escape or
    // a closed window right after the read): the replay ends it with Escape,
    // which stops the loop at the same place.
    if (r.current.open && !r.current.observed && r.pass >= 3) r.current.keys[KeyEscape] = true;
    // The session ends with a checkpoint after the last pass that ran the
    // game, so that every pass of the file is checked: this pass, or the
    // one before a pass that only ended the loop (its check follows the
    // step line that holds it, before this pass is written).
    if (r.current.open && r.current.observed) {
      r.current.sessionCheck = true;
    } else if (r.lastObserved > 0 && !r.lastObservedChecked) {
      r.session.check(r.lastObserved, r.lastObservedHash);
    }
    closePass();
    r.session.footer(loadedRankingFile(), &r.sessionTable);
    r.session.end();
    writeSession();
    if (r.sessionFile != nullptr) {
      if (std::fclose(r.sessionFile) != 0) {
        std::fprintf(err, "zenvalo: cannot write the replay '%s': %s\n", r.sessionPath.c_str(),
                     std::strerror(errno));
      }
      r.sessionFile = nullptr;
    }
    recorder.reset();
  }
}
