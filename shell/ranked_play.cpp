// The ranked flow between the pages, the replay recorder and the
// scoreboard's client (see the header). Runs on the frame thread: the
// client's requests run on the HTTP seam's own thread and come back here
// at the next pass.
#include "shell/ranked_play.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/game.h"
#include "kit/kit_host.h"
#include "kit/os/os_http.h"
#include "ranked/ranked_client.h"
#include "shell/frame_loop.h"
#include "shell/replay/replay_session.h"
#include "ui/ui_host.h"

namespace {

RankedClient client;
bool on = false;
// What the last pass showed.
bool onTitle = false;
int cursor = 0;
// The difficulty R asked for, while its ticket is awaited (-1: none).
int asked = -1;
// A ticket armed for the next pass, then the ticket the running game plays.
bool armed = false;
RankedTicket ticket;
bool playing = false;
// A ticket that came after the cursor left its difficulty, kept for R on
// that difficulty (the server keeps one open ticket a difficulty). Not
// after half an hour: an upload is taken within an hour of its ticket.
struct KeptTicket {
  bool kept = false;
  RankedTicket ticket;
  std::uint64_t cameAtMs = 0;
};
KeptTicket keptTickets[4];
constexpr std::uint64_t KeepTicketMs = 30 * 60 * 1000;

// Ranked play's words go to the window and to stderr; none of them ever
// holds the token.
void tell(const std::string& text) {
  std::fprintf(stderr, "zenvalo: %s\n", text.c_str());
  KitShowKeyedNotice("ranked", text.c_str(), true);
}

// Starts the game on the title's cursor at the next pass, if the cursor
// still stands where R was pressed.
bool startAsked() {
  const bool same = onTitle && cursor == asked;
  if (same) uiPressEnterOnce();
  asked = -1;
  return same;
}

// The game on the cursor starts at the next pass on `t`'s clock.
void play(const RankedTicket& t) {
  asked = t.difficulty;
  useTicketClock(t.clock, t.difficulty);
  startAsked();
  armed = true;
  ticket = t;
  tell(std::string("ranked game on ") + rankedDifficultyName(t.difficulty) +
       (t.canRank ? "" : " (it cannot rank: not today's first daily game)"));
}

void rPressed() {
  if (!onTitle || cursor < 0 || cursor > 3) return;
  KeptTicket& k = keptTickets[cursor];
  if (k.kept) {
    k.kept = false;
    if (KitMillis() - k.cameAtMs < KeepTicketMs) {
      play(k.ticket);
      return;
    }
  }
  std::string reason;
  if (!client.askTicket(cursor, reason)) {
    tell("no ranked game: " + reason);
    return;
  }
  asked = cursor;
  tell(std::string("ranked game on ") + rankedDifficultyName(cursor) + ": asking " + client.config.server +
       " for a ticket");
}

void handle(const RankedEvent& e) {
  switch (e.kind) {
    case RankedEventTicket:
      if (onTitle && cursor == e.ticket.difficulty && asked == e.ticket.difficulty) {
        play(e.ticket);
      } else {
        asked = -1;
        KeptTicket& k = keptTickets[e.ticket.difficulty & 3];
        k.kept = true;
        k.ticket = e.ticket;
        k.cameAtMs = KitMillis();
        const std::string name = rankedDifficultyName(e.ticket.difficulty);
        tell("the ranked ticket for " + name + " came after the cursor moved; it is kept: R on " + name +
             " plays it");
      }
      break;
    case RankedEventNoTicket:
      tell("no ranked game (" + e.text + "): a free game");
      startAsked();
      break;
    case RankedEventNameRefused:
      asked = -1;
      // On the options page when it is open, with the name open to change.
      uiNameRefused(e.text);
      tell("the name '" + client.config.name + "' was refused: " + e.text +
           "; choose another on the options page (O)");
      break;
    case RankedEventRegistered:
      tell(e.text);
      break;
    case RankedEventResult:
      tell(e.text);
      break;
  }
}

void observe(const Game& game, int, void*) {
  onTitle = game.scene == SceneTitle;
  cursor = game.menuCursor;
  if (armed && game.scene != SceneTitle) {
    armed = false;
    playing = ticketClockInUse();
    if (!playing) tell("the ranked game did not start on its ticket: a free game");
  } else if (armed && onTitle && asked < 0) {
    // The pass for the ticket went by on the title (the options page was
    // open): nothing started.
    armed = false;
  }
  std::vector<RankedEvent> events;
  client.poll(static_cast<std::int64_t>(KitMillis()), events);
  for (const RankedEvent& e : events) handle(e);
}

void lastGame(const std::string& replay, bool onTicketClock) {
  if (!playing || !onTicketClock) return;
  playing = false;
  std::string reason;
  if (!client.upload(ticket, replay, reason)) {
    tell("the ranked game cannot be kept for the scoreboard: " + reason);
    return;
  }
  tell("ranked game over: sending it to the scoreboard");
}

}  // namespace

bool beginRankedPlay(const RankedPlaySetup& setup) {
  if (setup.server.empty()) return false;
  std::string reason;
  client.config.server = rankedServerAddress(setup.server, reason);
  if (client.config.server.empty()) {
    tell("ranked play is off: " + reason);
    return false;
  }
  client.config.name = setup.name;
  client.config.mode = setup.mode.empty() ? "ranked" : setup.mode;
  client.config.tokenPath = setup.tokenPath;
  client.config.outboxFolder = setup.outboxFolder;
  if (setup.tokenPath.empty()) {
    tell("ranked play is off: there is no folder for the player's token (no home folder)");
    return false;
  }
  if (!client.loadToken(reason)) {
    tell("ranked play is off: the player's token file " + setup.tokenPath + " cannot be read: " + reason);
    return false;
  }
  on = true;
  uiSetRankedHook(rPressed);
  setSecondPassObserver(observe, nullptr);
  setLastGameHandler(lastGame);
  client.sendOutbox();
  return !client.config.name.empty();
}

bool changeRankedPlay(const RankedPlaySetup& setup) {
  std::string reason;
  const std::string server = setup.server.empty() ? std::string() : rankedServerAddress(setup.server, reason);
  if (!on || server != client.config.server) {
    endRankedPlay();
    client = RankedClient();
    for (KeptTicket& k : keptTickets) k.kept = false;
    asked = -1;
    // A game on the earlier server's ticket plays on as a free one.
    armed = false;
    playing = false;
    const bool named = beginRankedPlay(setup);
    if (named && client.token.empty() && client.registerName(reason)) tell("registering '" + setup.name + "'");
    return named;
  }
  const bool renamed = setup.name != client.config.name;
  client.config.name = setup.name;
  client.config.mode = setup.mode.empty() ? "ranked" : setup.mode;
  if (renamed && !setup.name.empty()) {
    // A name registered on this server before has its token kept.
    if (!client.loadToken(reason)) client.token.clear();
    if (!client.token.empty()) {
      client.sendOutbox();
    } else if (client.registerName(reason)) {
      tell("registering '" + setup.name + "' on " + client.config.server);
    } else {
      tell("the name cannot be registered now: " + reason);
    }
  }
  return !client.config.name.empty();
}

void endRankedPlay() {
  if (!on) return;
  uiSetRankedHook(nullptr);
  setSecondPassObserver(nullptr, nullptr);
  setLastGameHandler(nullptr);
  osHttpStop();
  on = false;
}
