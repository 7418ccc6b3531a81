// The scoreboard's client: the player's registration and token, tickets,
// uploads from the outbox and the wait for their verdicts, over the OS
// seam's HTTP (kit/os/os_http.h). Everything is started from the frame
// thread and nothing waits: poll() collects what came and hands it out as
// events in words for the player. The API's addresses and JSON live here
// and nowhere else in the program.
//
// The token is the player's secret: kept in a file of its own readable by
// the player alone, sent only in the Authorization header, and never in an
// event's text, a log line or a file other than its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/os/os_http.h"
#include "ranked/ranked_outbox.h"

struct RankedConfig {
  // "http://host:port" or "https://host" (a trailing / is dropped); empty:
  // ranked play is off.
  std::string server;
  std::string name;
  // "ranked" or "daily".
  std::string mode = "ranked";
  // The token's file and the outbox's folder.
  std::string tokenPath;
  std::string outboxFolder;
  // Each request's time limit, and the wait between two reads of a run's
  // state and how many reads at most.
  int timeoutMs = 10000;
  int pollEveryMs = 1000;
  int pollsAtMost = 300;
  // An upload that found no server (or a busy one) is sent again in the
  // same run after retryFirstMs, each wait twice the last up to
  // retryLongestMs, at most retriesAtMost times; then it waits in the
  // outbox for the next start.
  int retryFirstMs = 15000;
  int retryLongestMs = 240000;
  int retriesAtMost = 5;
};

struct RankedTicket {
  std::string id;
  std::int64_t clock = 0;
  int difficulty = 0;  // 0 EASY .. 3 EXTREME
  std::string mode;
  bool canRank = true;
};

enum RankedEventKind {
  RankedEventTicket = 0,   // `ticket` is ready: play it
  RankedEventNoTicket,     // none came: `text` says why; a free game instead
  RankedEventNameRefused,  // the server refused the name: `text` is its reason
  RankedEventResult,       // an upload's verdict or its fate, in `text`
  RankedEventRegistered,   // registerName went through: `text` says so
};

struct RankedEvent {
  RankedEventKind kind = RankedEventResult;
  std::string text;
  RankedTicket ticket;
  // A verified game's verdict, for words in the player's language: its
  // score and difficulty, and its rank on the board (0: not read, -1: not
  // on it).
  bool verified = false;
  std::int64_t score = 0;
  std::string difficulty;
  std::int64_t rank = 0;
};

// The difficulty's name as the server writes it; "" out of range.
const char* rankedDifficultyName(int difficulty);
// The server's address as requests use it ("" when it cannot be one), and
// why not.
std::string rankedServerAddress(const std::string& text, std::string& reason);

struct RankedClient {
  RankedConfig config;
  std::string token;  // empty until registered or read from its file

  // Takes the token this server gave this name from the token's file;
  // none when the file holds none for them. False with `reason` when the
  // file is there and cannot be read.
  bool loadToken(std::string& reason);

  // Asks for a ticket on `difficulty` (registering the name first when
  // there is no token). False, with `reason`, when none can be asked for
  // now (ranked play off, no name, a ticket already being asked for).
  bool askTicket(int difficulty, std::string& reason);
  bool askingTicket() const { return ticketStep != StepNone; }

  // Registers config.name now (a name chosen on the options page), so that
  // a taken or refused name is told while the player can change it. A
  // token held already is replaced once the new one is kept: the earlier
  // name's games stay on the board under it. False with `reason` when
  // nothing could be started.
  bool registerName(std::string& reason);

  // Puts the game played on `ticket` into the outbox and starts sending it.
  // False with `reason` when it cannot be kept (nothing is sent then).
  bool upload(const RankedTicket& ticket, const std::string& replay, std::string& reason);

  // Starts sending every entry of the outbox for this server (at the start).
  void sendOutbox();

  // Collects the answers that came and starts what follows them; the events
  // for the player are added to `events`. `nowMs`: a steady clock.
  void poll(std::int64_t nowMs, std::vector<RankedEvent>& events);

  // True while a request is under way or a verdict is awaited.
  bool busy() const;

  // --- below: the client's own state, public as the house keeps it ---
  enum Step { StepNone = 0, StepRegister, StepTicket };
  Step ticketStep = StepNone;
  // The registration is all that was asked for (no ticket follows).
  bool registerOnly = false;
  int ticketRequest = 0;
  int ticketDifficulty = 0;

  // Outbox entries in order; the first is being sent while sendRequest is
  // set.
  std::vector<RankedOutboxEntry> queue;
  int sendRequest = 0;
  // After a failed send: the queue is sent again at retryAtMs (0: no retry
  // waits), the retries made since the last send that went through, and
  // the steady clock at the last poll.
  std::int64_t retryAtMs = 0;
  int retries = 0;
  std::int64_t nowMs = 0;
  // Runs accepted whose verdict is awaited.
  struct Verdict {
    std::int64_t run = 0;
    std::string difficulty;
    std::string mode;
    int request = 0;  // a read under way
    int reads = 0;
    std::int64_t nextAtMs = 0;
    bool board = false;  // reading the board for its rank
    std::int64_t score = 0;
  };
  std::vector<Verdict> verdicts;

  OsHttpRequest request(const char* method, const std::string& path, const std::string& body,
                        bool withToken) const;
  void startTicket(std::vector<RankedEvent>& events);
  void sendNext(std::vector<RankedEvent>& events);
  // A send that failed for now: a retry later in the run, or the next start.
  void sendFailed(const std::string& reason, std::vector<RankedEvent>& events);
  void answered(const OsHttpAnswer& answer, std::int64_t nowMs, std::vector<RankedEvent>& events);
  bool saveToken(const std::string& value, std::string& reason);
  bool readTokenFile(std::string& text, std::string& reason) const;
};
