// The ranked flow between the pages, the replay recorder and the
// scoreboard's client (see the header). Runs on the frame thread: the
// client's requests run on the HTTP seam's own thread and come back here
// at the next pass.
#include "shell/ranked_play.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "kit/kit_host.h"
#include "kit/os/os_http.h"
#include "ranked/ranked_client.h"
#include "shell/frame_loop.h"
#include "shell/replay/replay_session.h"
#include "ui/ui_host.h"
#include "ui/ui_notices.h"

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

// Ranked play's words go to the window in the player's language and to
// stderr in English; none of them ever holds the token.
void tell(UiRankedNotice which, const std::vector<std::string>& words) {
  std::fprintf(stderr, "zenvalo: %s\n", uiRankedNotice(which, words, UiLanguageEnglish).c_str());
  KitShowKeyedNotice("ranked", uiRankedNotice(which, words, uiChoices().language).c_str(), true);
}

// Words the client or the server made (a reason, a fate), in English.
void tellAsIs(const std::string& text) {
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
  tell(t.canRank ? UiRankedGameOn : UiRankedGameOnUnranked, {rankedDifficultyName(t.difficulty)});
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
    tell(UiRankedNoGame, {reason});
    return;
  }
  asked = cursor;
  tell(UiRankedAsking, {rankedDifficultyName(cursor), client.config.server});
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
        tell(UiRankedTicketKept, {rankedDifficultyName(e.ticket.difficulty)});
      }
      break;
    case RankedEventNoTicket:
      tell(UiRankedFreeGame, {e.text});
      startAsked();
      break;
    case RankedEventNameRefused:
      asked = -1;
      // On the options page when it is open, with the name open to change.
      uiNameRefused(e.text);
      tell(UiRankedNameRefused, {client.config.name, e.text});
      break;
    case RankedEventRegistered:
      tell(UiRankedRegistered, {client.config.name});
      break;
    case RankedEventResult:
      if (!e.verified) {
        tellAsIs(e.text);
      } else {
        const UiRankedNotice which =
            e.rank > 0 ? UiRankedVerifiedRank : (e.rank < 0 ? UiRankedVerifiedOffBoard : UiRankedVerified);
        tell(which, {std::to_string(e.score), e.difficulty, std::to_string(e.rank)});
      }
      break;
  }
}

void observe(const Game& game, int, void*) {
  onTitle = game.scene == SceneTitle;
  cursor = game.menuCursor;
  if (armed && game.scene != SceneTitle) {
    armed = false;
    playing = ticketClockInUse();
    if (!playing) tell(UiRankedNotOnTicket, {});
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
    tell(UiRankedCannotKeep, {reason});
    return;
  }
  tell(UiRankedSending, {});
}

}  // namespace

bool beginRankedPlay(const RankedPlaySetup& setup) {
  if (setup.server.empty()) return false;
  std::string reason;
  client.config.server = rankedServerAddress(setup.server, reason);
  if (client.config.server.empty()) {
    tell(UiRankedOff, {reason});
    return false;
  }
  client.config.name = setup.name;
  client.config.mode = setup.mode.empty() ? "ranked" : setup.mode;
  client.config.tokenPath = setup.tokenPath;
  client.config.outboxFolder = setup.outboxFolder;
  if (setup.tokenPath.empty()) {
    tell(UiRankedOffNoFolder, {});
    return false;
  }
  if (!client.loadToken(reason)) {
    tell(UiRankedOffTokenUnreadable, {setup.tokenPath, reason});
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
    if (named && client.token.empty() && client.registerName(reason)) tell(UiRankedRegistering, {setup.name});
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
      tell(UiRankedRegisteringOn, {setup.name, client.config.server});
    } else {
      tell(UiRankedCannotRegister, {reason});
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
