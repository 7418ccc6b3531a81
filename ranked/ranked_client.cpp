// The scoreboard's API as the game uses it: POST /api/v1/players, POST
// /api/v1/tickets, POST /api/v1/runs, GET /api/v1/runs/ID and the board for
// the rank. Every answer is checked field by field; anything else (a page
// of markup, a cut answer, a status nobody expects) is a failure in words.
#include "ranked/ranked_client.h"

#include <algorithm>

#include "kit/os/os.h"
#include "ranked/ranked_json.h"

namespace {

// Indexed by the Difficulty values in order; these names go into ticket bodies, outbox entries and
// board paths.
const char* const difficultyNames[] = {"EASY", "NORMAL", "HARD", "EXTREME"};

// A token is 32 hexadecimal digits.
bool isToken(const std::string& s) {
  // Only lowercase hexadecimal digits count, so a token with uppercase letters is refused, and a
  // token line holding one is kept as plain text that matches nothing.
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The server's "error" text, or a few words about the status when there is none.
std::string serverReason(const OsHttpAnswer& a) {
  // Status 0 stands for no answer at all; the OS layer's own error words become the reason.
  if (a.status == 0) return a.error;
  RankedJson body;
  if (rankedJsonRead(a.body, body) && body["error"].isString() && !body["error"].text.empty()) {
    std::string text = body["error"].text;
    // Server text longer than 200 bytes is cut there and marked with "...", which keeps an event
    // message short.
    if (text.size() > 200) text = text.substr(0, 200) + "...";
    return text;
  }
  return "the server answered " + std::to_string(a.status) + " with no reason it could read";
}

// Worth trying again later: no answer, or the server busy or failing.
bool transient(const OsHttpAnswer& a) { return a.status == 0 || a.status == 429 || a.status >= 500; }

}  // namespace

const char* rankedDifficultyName(int difficulty) {
  // Any value outside 0 to 3 gives the empty string, which askTicket reads as no such difficulty.
  return difficulty >= 0 && difficulty < 4 ? difficultyNames[difficulty] : "";
}

std::string rankedServerAddress(const std::string& text, std::string& reason) {
  std::string s = text;
  while (!s.empty() && s.back() == '/') s.pop_back();
  const bool http = s.compare(0, 7, "http://") == 0, https = s.compare(0, 8, "https://") == 0;
  if (!http && !https) return (reason = "the server's address must start with http:// or https://", "");
  const std::size_t host = http ? 7 : 8;
  // An address with nothing after the scheme, or with whitespace, a query or a fragment, is
  // refused, because API paths are appended to it verbatim.
  if (s.size() == host || s.find_first_of(" \t\r\n?#", host) != std::string::npos)
    return (reason = "the server's address is not one", "");
  return s;
}

namespace {

// The token file's lines: "TOKEN SERVER NAME", one per server and name the
// player registered on, so that a token is only ever sent to the server
// that gave it (changing the address never hands it to another one) and
// going back to an earlier server or name finds its token again. A line
// this reader cannot place (another program's, or a bare token) is kept as
// it is and matches nothing.
struct TokenLine {
  // All three are empty for a line that could not be placed; such a line still travels so
  // saveToken writes it back.
  std::string token, server, name;
  std::string text;  // the line as read
};

// Splits the text on LF and drops a trailing CR, so CRLF files read the same, and blank lines are
// skipped. A line is placed only if it has two spaces and a valid token first; the name takes
// everything after the second space, so a two-word name keeps its space.
std::vector<TokenLine> tokenLines(const std::string& text) {
  std::vector<TokenLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    TokenLine line;
    line.text = text.substr(at, end - at);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    // After the last line, end + 1 lies past the text's size, which ends the loop.
    at = end + 1;
    if (line.text.empty()) continue;
    const std::size_t first = line.text.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.text.find(' ', first + 1);
    if (second != std::string::npos && isToken(line.text.substr(0, first))) {
      line.token = line.text.substr(0, first);
      line.server = line.text.substr(first + 1, second - first - 1);
      line.name = line.text.substr(second + 1);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// A missing file is not a failure: it reads as empty text with the reason cleared, so the first
// registration can create the file. 64 KiB is the limit handed to the OS read.
bool RankedClient::readTokenFile(std::string& text, std::string& reason) const {
  std::vector<unsigned char> bytes;
  text.clear();
  if (!osReadRegularFile(config.tokenPath, 64 * 1024, OsReadWhole, bytes, reason)) {
    if (osReasonIsMissingFile(reason)) return (reason.clear(), true);
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// The last matching line wins. With no match the token stays empty, which sends askTicket to
// registration first.
bool RankedClient::loadToken(std::string& reason) {
  std::string text;
  if (!readTokenFile(text, reason)) return false;
  token.clear();
  for (const TokenLine& line : tokenLines(text)) {
    if (!line.token.empty() && line.server == config.server && line.name == config.name) token = line.token;
  }
  return true;
}

// Rewrites the whole file: other lines are kept in their order, any earlier line for this server
// and name is dropped, and the new line is appended, so each server and name pair keeps one token.
bool RankedClient::saveToken(const std::string& value, std::string& reason) {
  std::string text;
  if (!readTokenFile(text, reason)) return false;
  std::string kept;
  for (const TokenLine& line : tokenLines(text)) {
    if (!line.token.empty() && line.server == config.server && line.name == config.name) continue;
    kept += line.text + "\n";
  }
  kept += value + " " + config.server + " " + config.name + "\n";
  // The folder holding the token file is made first when the path names one; a bare file name is
  // saved where it stands.
  const std::size_t slash = config.tokenPath.find_last_of('/');
  if (slash != std::string::npos && !osMakeFolders(config.tokenPath.substr(0, slash), reason)) return false;
  OsSaveRules rules;
  rules.privateFile = true;
  rules.sweepTemporariesUpTo = 256;
  std::string target;
  return osSaveFileAtomically(config.tokenPath, kept, rules, target, reason);
}

// Every request goes to the configured server with the configured timeout and a 1 MiB answer
// limit. The JSON content type is added only when there is a body, and the bearer token only when
// asked for, so registration and polling carry no token.
OsHttpRequest RankedClient::request(const char* method, const std::string& path, const std::string& body,
                                    bool withToken) const {
  OsHttpRequest r;
  r.method = method;
  r.url = config.server + path;
  r.body = body;
  r.timeoutMs = config.timeoutMs;
  r.answerLimit = 1024 * 1024;
  if (!body.empty()) r.headers.push_back("Content-Type: application/json");
  if (withToken) r.headers.push_back("Authorization: Bearer " + token);
  return r;
}

// Starts a ticket in one or two steps. Without a token it registers first, and answered then asks
// for the ticket; with a token it asks at once. Registration and ticket share ticketRequest and
// ticketStep, so only one may be in flight.
bool RankedClient::askTicket(int difficulty, std::string& reason) {
  if (config.server.empty()) return (reason = "no scoreboard server is set", false);
  if (config.name.empty()) return (reason = "no player name is set", false);
  if (ticketStep != StepNone) return (reason = "a ticket is being asked for already", false);
  if (rankedDifficultyName(difficulty)[0] == '\0') return (reason = "no such difficulty", false);
  ticketDifficulty = difficulty;
  std::vector<RankedEvent> none;
  if (token.empty()) {
    const OsHttpRequest r =
        request("POST", "/api/v1/players", "{\"name\":" + rankedJsonQuoted(config.name) + "}", false);
    ticketRequest = osHttpStart(r, reason);
    if (ticketRequest < 0) return false;
    ticketStep = StepRegister;
    return true;
  }
  startTicket(none);
  // startTicket reports its failure as an event, not as a reason, so the event's text becomes this
  // call's reason.
  if (ticketStep == StepNone) return (reason = none.empty() ? "" : none.front().text, false);
  return true;
}

// Registration on its own: registerOnly tells answered to stop after saving the token instead of
// going on to a ticket.
bool RankedClient::registerName(std::string& reason) {
  if (config.server.empty()) return (reason = "no scoreboard server is set", false);
  if (config.name.empty()) return (reason = "no player name is set", false);
  if (ticketStep != StepNone) return (reason = "the scoreboard is being asked already", false);
  const OsHttpRequest r =
      request("POST", "/api/v1/players", "{\"name\":" + rankedJsonQuoted(config.name) + "}", false);
  ticketRequest = osHttpStart(r, reason);
  if (ticketRequest < 0) return false;
  ticketStep = StepRegister;
  registerOnly = true;
  return true;
}

// Reads the ticketDifficulty that askTicket stored and sends the token. If the request cannot
// start, the step returns to none and a NoTicket event carries the reason.
void RankedClient::startTicket(std::vector<RankedEvent>& events) {
  const std::string body = std::string("{\"difficulty\":\"") + rankedDifficultyName(ticketDifficulty) +
                           "\",\"mode\":" + rankedJsonQuoted(config.mode) + "}";
  std::string reason;
  ticketRequest = osHttpStart(request("POST", "/api/v1/tickets", body, true), reason);
  if (ticketRequest < 0) {
    ticketStep = StepNone;
    RankedEvent e;
    e.kind = RankedEventNoTicket;
    e.text = reason;
    events.push_back(e);
    return;
  }
  ticketStep = StepTicket;
}

// The run is written to the outbox folder before it is queued, so a send that never succeeds still
// has its file. Sending begins here only when no send is in flight.
bool RankedClient::upload(const RankedTicket& ticket, const std::string& replay, std::string& reason) {
  RankedOutboxEntry entry;
  entry.server = config.server;
  entry.ticket = ticket.id;
  entry.difficulty = rankedDifficultyName(ticket.difficulty);
  entry.mode = ticket.mode;
  entry.replay = replay;
  if (!rankedOutboxPut(config.outboxFolder, entry, reason)) return false;
  queue.push_back(entry);
  std::vector<RankedEvent> none;
  if (sendRequest == 0) sendNext(none);
  return true;
}

// Adds the outbox entries for the current server that are not queued already, matched by path, so
// calling it again queues no duplicates.
void RankedClient::sendOutbox() {
  std::vector<std::string> faults;
  for (const RankedOutboxEntry& e : rankedOutboxList(config.outboxFolder, faults)) {
    // An entry for another server waits for the day that one is set again.
    if (e.server != config.server) continue;
    const bool queued =
        std::any_of(queue.begin(), queue.end(), [&](const RankedOutboxEntry& q) { return q.path == e.path; });
    if (!queued) queue.push_back(e);
  }
  std::vector<RankedEvent> none;
  if (sendRequest == 0) sendNext(none);
}

void RankedClient::sendNext(std::vector<RankedEvent>& events) {
  // Nothing is sent without a token, while a send is out, or during a retry wait; poll clears
  // retryAtMs when the wait is over and calls again. Only the front entry is sent, so runs go one
  // at a time in queue order.
  if (sendRequest != 0 || queue.empty() || token.empty() || retryAtMs != 0) return;
  const RankedOutboxEntry& e = queue.front();
  OsHttpRequest r = request("POST", "/api/v1/runs", "", true);
  // The replay goes as plain text and replaces the empty body given to request, which is why no
  // JSON content type was added; the ticket travels in a header.
  r.body = e.replay;
  r.headers.push_back("Content-Type: text/plain; charset=utf-8");
  r.headers.push_back("X-Velsora-Ticket: " + e.ticket);
  std::string reason;
  const int id = osHttpStart(r, reason);
  if (id > 0) {
    sendRequest = id;
    return;
  }
  sendFailed(reason, events);
}

// Each failure doubles the wait, starting from retryFirstMs and capped at retryLongestMs: with
// 15000 first and retries at 2, the wait is 60000 ms, shown as 60 s. Once retriesAtMost is
// reached, the queue is cleared in memory while the outbox files stay for sendOutbox. retries
// resets only when a send is accepted.
void RankedClient::sendFailed(const std::string& reason, std::vector<RankedEvent>& events) {
  RankedEvent e;
  if (retries < config.retriesAtMost) {
    // 15 s, 30 s, 60 s, ...: a server that is down for a while is not
    // asked every few seconds by every player.
    std::int64_t wait = config.retryFirstMs;
    for (int i = 0; i < retries && wait < config.retryLongestMs; ++i) wait *= 2;
    if (wait > config.retryLongestMs) wait = config.retryLongestMs;
    ++retries;
    // A retryAtMs of zero means no wait is pending, so the wait is at least 1 ms.
    retryAtMs = nowMs + (wait > 0 ? wait : 1);
    e.text = "ranked game not sent (trying again in " + std::to_string((wait + 999) / 1000) + " s): " + reason;
  } else {
    e.text = "ranked game not sent (it waits for the next start): " + reason;
    queue.clear();
  }
  events.push_back(e);
}

// True while a registration or ticket step, a send, a retry wait or a verdict is pending; an entry
// that is merely queued does not count.
bool RankedClient::busy() const {
  return ticketStep != StepNone || sendRequest != 0 || retryAtMs != 0 || !verdicts.empty();
}

// Routes one answer by its id: to the registration or ticket step, to the run being sent, or to a
// verdict poll. An id that matches none of these is ignored. The body is parsed only when an
// answer arrived.
void RankedClient::answered(const OsHttpAnswer& a, std::int64_t nowMs, std::vector<RankedEvent>& events) {
  RankedJson body;
  const bool json = a.status != 0 && rankedJsonRead(a.body, body);
  if (a.id == ticketRequest && ticketStep == StepRegister) {
    ticketStep = StepNone;
    const bool only = registerOnly;
    registerOnly = false;
    RankedEvent e;
    // A 201 answer with a well-formed token is accepted; if the token cannot be saved, the earlier
    // token is put back and no ticket is asked for.
    if (a.status == 201 && json && isToken(body["token"].text)) {
      std::string reason;
      const std::string earlier = token;
      token = body["token"].text;
      if (!saveToken(token, reason)) {
        e.kind = RankedEventNoTicket;
        e.text = "the player's token cannot be kept in " + config.tokenPath + ": " + reason;
        events.push_back(e);
        token = earlier;
        return;
      }
      if (only) {
        e.kind = RankedEventRegistered;
        e.text = "registered on the scoreboard as '" + config.name + "'";
        events.push_back(e);
        // A new token can unblock outbox entries that were waiting for one.
        sendNext(events);
        return;
      }
      startTicket(events);
      return;
    }
    // 409 and 422 mark the name itself as refused; any other status, or a 201 without a readable
    // token, ends as no ticket.
    e.kind = (a.status == 409 || a.status == 422) ? RankedEventNameRefused : RankedEventNoTicket;
    e.text = serverReason(a);
    if (a.status == 201) e.text = "the server's answer to the registration holds no token";
    events.push_back(e);
    return;
  }
  if (a.id == ticketRequest && ticketStep == StepTicket) {
    ticketStep = StepNone;
    RankedEvent e;
    e.kind = RankedEventNoTicket;
    std::int64_t clock = -1;
    // The ticket is accepted only with a valid id, a clock between 0 and 4294967295 (the unsigned
    // 32-bit range), and the same difficulty that was asked for.
    if (a.status == 201 && json && isToken(body["ticket"].text) && body["clock"].whole(clock) && clock >= 0 &&
        clock <= 4294967295LL && body["difficulty"].text == rankedDifficultyName(ticketDifficulty)) {
      e.kind = RankedEventTicket;
      e.ticket.id = body["ticket"].text;
      e.ticket.clock = clock;
      e.ticket.difficulty = ticketDifficulty;
      e.ticket.mode = body["mode"].isString() ? body["mode"].text : config.mode;
      // canRank defaults to true; only an explicit boolean false turns it off.
      e.ticket.canRank = body["canRank"].kind != RankedJson::KindBool || body["canRank"].flag;
    } else if (a.status == 201) {
      e.text = "the server's ticket could not be read";
    } else {
      e.text = serverReason(a);
    }
    events.push_back(e);
    return;
  }
  // A send answer takes the front entry, which is the one that was sent.
  if (a.id == sendRequest) {
    sendRequest = 0;
    if (queue.empty()) return;
    const RankedOutboxEntry entry = queue.front();
    queue.erase(queue.begin());
    RankedEvent e;
    std::int64_t run = 0;
    std::string reason;
    // A 202 with a run id is accepted: retries reset, the outbox file is removed, and a verdict is
    // polled every pollEveryMs from now.
    if (a.status == 202 && json && body["run"].whole(run)) {
      retries = 0;
      if (!rankedOutboxRemove(entry, reason)) {
        e.text = "ranked game sent, but it stays in the outbox: " + reason;
        events.push_back(e);
      }
      Verdict v;
      v.run = run;
      v.difficulty = entry.difficulty;
      v.mode = entry.mode;
      v.nextAtMs = nowMs + config.pollEveryMs;
      verdicts.push_back(v);
    } else if (transient(a) || a.status == 401 || a.status == 202) {
      // Kept in the outbox; the rest of the queue waits with it.
      queue.insert(queue.begin(), entry);
      // The entry is back at the front before sendFailed runs, so the retry resends it; there is
      // no sendNext here, because the wait decides when to send.
      sendFailed(serverReason(a), events);
      return;
    } else {
      // Refused for good: the ticket can never take it.
      rankedOutboxRemove(entry, reason);
      // Any other status also deletes the outbox file, and the next entry is sent at once.
      e.text = "ranked game refused: " + serverReason(a);
      events.push_back(e);
    }
    sendNext(events);
    return;
  }
  // A verdict is polled in two stages: the run's state until it is verified, then the board once
  // for its rank.
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    Verdict& v = verdicts[i];
    if (v.request != a.id) continue;
    v.request = 0;
    v.nextAtMs = nowMs + config.pollEveryMs;
    RankedEvent e;
    if (v.board) {
      std::int64_t rank = 0;
      // Rank stays 0 when the board could not be read; when a 200 board lacks the run, rank
      // becomes -1, meaning not on the board.
      for (const RankedJson& row : body["rows"].items) {
        std::int64_t runId = 0, r = 0;
        if (row["run"].whole(runId) && runId == v.run && row["rank"].whole(r)) rank = r;
      }
      e.text = "ranked game verified: " + std::to_string(v.score) + " on " + v.difficulty +
               (rank > 0 ? ", rank " + std::to_string(rank) + " on the board"
                         : (a.status == 200 ? ", not on the board" : ""));
      e.verified = true;
      e.score = v.score;
      e.difficulty = v.difficulty;
      e.rank = rank > 0 ? rank : (a.status == 200 ? -1 : 0);
      events.push_back(e);
      verdicts.erase(verdicts.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    const std::string state = json ? body["state"].text : "";
    if (state == "verified") {
      body["score"].whole(v.score);
      v.board = true;
      // Setting nextAtMs to now makes the next poll fetch the board at once.
      v.nextAtMs = nowMs;
      return;
    }
    if (state == "rejected" || state == "error") {
      const std::string why = body["reason"].isString() ? body["reason"].text.substr(0, 200) : "";
      e.text = "ranked game " + std::string(state == "rejected" ? "refused" : "not verified") +
               (why.empty() ? std::string() : ": " + why);
      events.push_back(e);
      verdicts.erase(verdicts.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    // Any other state counts as one read, and after pollsAtMost reads the verdict is dropped with
    // a notice.
    if (++v.reads >= config.pollsAtMost) {
      e.text = "ranked game sent; no verdict yet (see the board)";
      events.push_back(e);
      verdicts.erase(verdicts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

// Call this with the current time in ms. It ends a retry wait when due, hands each finished HTTP
// answer to answered, and starts a GET for each verdict that is due and has no request in flight.
void RankedClient::poll(std::int64_t now, std::vector<RankedEvent>& events) {
  nowMs = now;
  if (retryAtMs != 0 && nowMs >= retryAtMs) {
    retryAtMs = 0;
    sendNext(events);
  }
  std::vector<OsHttpAnswer> answers;
  osHttpPoll(answers);
  for (const OsHttpAnswer& a : answers) answered(a, nowMs, events);
  for (Verdict& v : verdicts) {
    if (v.request != 0 || nowMs < v.nextAtMs) continue;
    // The board is fetched with up to 1000 rows for the run's difficulty and mode; the mode goes
    // into the query as it stands.
    const std::string path = v.board ? "/api/v1/boards/" + v.difficulty + "?mode=" + v.mode + "&limit=1000"
                                     : "/api/v1/runs/" + std::to_string(v.run);
    std::string reason;
    const int id = osHttpStart(request("GET", path, "", false), reason);
    // When the request cannot start, v.request stays 0, so the next poll tries again.
    if (id > 0) v.request = id;
  }
}
