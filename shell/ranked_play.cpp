// The ranked flow between the pages, the replay recorder and the
// scoreboard's client (see the header). Runs on the frame thread: the
// client's requests run on the HTTP seam's own thread and come back here
// at the next pass.
#include "shell/ranked_play.h"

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

// Ranked play's words go to the window and to stderr; none of them ever
// holds the token.
void tell(const std::string& text) {
  std::fprintf(stderr, "zenvalo: %s\n", text.c_str());
  KitShowKeyedNotice("ranked", text.c_str(), true);
}

void rPressed() {
  if (!onTitle) return;
  std::string reason;
  if (!client.askTicket(cursor, reason)) {
    tell("no ranked game: " + reason);
    return;
  }
  asked = cursor;
  tell(std::string("ranked game on ") + rankedDifficultyName(cursor) + ": asking " + client.config.server +
       " for a ticket");
}

// Starts the game on the title's cursor at the next pass, if the cursor
// still stands where R was pressed.
bool startAsked() {
  const bool same = onTitle && cursor == asked;
  if (same) uiPressEnterOnce();
  asked = -1;
  return same;
}

void handle(const RankedEvent& e) {
  switch (e.kind) {
    case RankedEventTicket:
      if (onTitle && cursor == e.ticket.difficulty && asked == e.ticket.difficulty) {
        useTicketClock(e.ticket.clock, e.ticket.difficulty);
        startAsked();
        armed = true;
        ticket = e.ticket;
        tell(std::string("ranked game on ") + rankedDifficultyName(e.ticket.difficulty) +
             (e.ticket.canRank ? "" : " (it cannot rank: not today's first daily game)"));
      } else {
        asked = -1;
        tell("the ranked game's ticket came after the title page's choice changed; press R again");
      }
      break;
    case RankedEventNoTicket:
      tell("no ranked game (" + e.text + "): a free game");
      startAsked();
      break;
    case RankedEventNameRefused:
      asked = -1;
      tell("the name '" + client.config.name + "' was refused: " + e.text +
           "; choose another (--name NAME, or player-name in the settings)");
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

void beginRankedPlay(const RankedPlaySetup& setup) {
  if (setup.server.empty()) return;
  std::string reason;
  client.config.server = rankedServerAddress(setup.server, reason);
  if (client.config.server.empty()) {
    tell("ranked play is off: " + reason);
    return;
  }
  client.config.name = setup.name;
  client.config.mode = setup.mode.empty() ? "ranked" : setup.mode;
  client.config.tokenPath = setup.tokenPath;
  client.config.outboxFolder = setup.outboxFolder;
  if (setup.tokenPath.empty()) {
    tell("ranked play is off: there is no folder for the player's token (no home folder)");
    return;
  }
  if (!client.loadToken(reason)) {
    tell("ranked play is off: the player's token file " + setup.tokenPath + " cannot be read: " + reason);
    return;
  }
  on = true;
  uiSetRankedHook(rPressed);
  setSecondPassObserver(observe, nullptr);
  setLastGameHandler(lastGame);
  client.sendOutbox();
}

void endRankedPlay() {
  if (!on) return;
  uiSetRankedHook(nullptr);
  setSecondPassObserver(nullptr, nullptr);
  setLastGameHandler(nullptr);
  osHttpStop();
  on = false;
}
