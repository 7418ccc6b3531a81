// The routes and their answers. Every error is {"error": "..."} with a
// status that says whose fault it is; nothing a client sends reaches SQL but
// as a bound parameter, and no token is ever logged or stored in the clear.
#include "server/api.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>

#include "server/board_page.h"
#include "server/client_address.h"
#include "server/crypto.h"
#include "server/names.h"
#include "server/replay_check.h"
#include "server/verdict.h"
#include "server/worker.h"

namespace server {

using nlohmann::json;

// The UTC calendar day of a time in milliseconds since the epoch; the milliseconds are dropped, so
// 86400000 gives "1970-01-02". It names a daily ticket's day and is the daily board's default day.
std::string utcDay(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// The same time to the second, e.g. 86400000 gives "1970-01-02T00:00:00Z"; used for a ticket's
// expiry and a board row's date.
std::string utcTime(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

namespace {

const char* const JsonType = "application/json";
const char* const DailySecretName = "daily-clock";

// Sets the status and the body as JSON text; the API's JSON answers go through here, errors by way
// of fail().
void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), JsonType);
}

void fail(httplib::Response& res, int status, const std::string& message) {
  answer(res, status, json{{"error", message}});
}

// Matched without regard to case, so "extreme" and "Extreme" both give Difficulty::Extreme;
// anything else leaves `d` untouched and is false.
bool difficultyOf(const std::string& name, Difficulty& d) {
  static const std::pair<const char*, Difficulty> names[] = {{"EASY", Difficulty::Easy},
                                                             {"NORMAL", Difficulty::Normal},
                                                             {"HARD", Difficulty::Hard},
                                                             {"EXTREME", Difficulty::Extreme}};
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& n : names) {
    if (upper == n.first) {
      d = n.second;
      return true;
    }
  }
  return false;
}

// Unlike difficulties, modes are matched exactly: "Daily" is refused.
bool modeOf(const std::string& name, Mode& m) {
  if (name == "ranked")
    m = Mode::Ranked;
  else if (name == "daily")
    m = Mode::Daily;
  else
    return false;
  return true;
}

// A comma-separated list as a JSON array, dropping empty pieces: "a,,b" gives ["a","b"] and ""
// gives [].
json flagsJson(const std::string& flags) {
  json out = json::array();
  std::size_t start = 0;
  while (start < flags.size()) {
    std::size_t end = flags.find(',', start);
    if (end == std::string::npos) end = flags.size();
    if (end > start) out.push_back(flags.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A JSON object body, or an answer saying why not.
bool objectBody(const httplib::Request& req, httplib::Response& res, json& body) {
  // With no callback and exceptions off, a body that does not parse gives a discarded value
  // instead of a throw; valid JSON that is not an object, such as "[1]", is refused the same way.
  body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    fail(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// A missing member and one of another type, such as {"name": 5}, get the same 422; `out` is
// untouched then.
bool stringField(const json& body, const char* name, httplib::Response& res, std::string& out) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) {
    fail(res, 422, std::string("\"") + name + "\" must be a string");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// Lowercase hex only, of exactly `length` characters, so an uppercase token or ticket is refused.
bool isHex(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The Content-Security-Policy of the board page: its one inline script and
// style by their hashes, data only from this server.
std::string inlineHash(const std::string& page, const std::string& open, const std::string& close) {
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return std::string();
  // The text starts after the opening tag's '>', so attributes on the tag are not hashed.
  const std::size_t body = page.find('>', start) + 1;
  const std::size_t end = page.find(close, body);
  if (end == std::string::npos) return std::string();
  const std::string text = page.substr(body, end - body);
  // sha256-BASE64 of the raw digest.
  const std::string hex = sha256Hex(text);
  // The hex digest is turned back into raw bytes, two digits to a byte, since the policy wants the
  // digest's base64, not its hex.
  std::string raw;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Base64 by groups of three bytes; a 32-byte digest makes ten full groups and a last group of
  // two, so 44 characters ending in one '='.
  for (std::size_t i = 0; i < raw.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(raw[i]) << 16) |
                       (i + 1 < raw.size() ? static_cast<unsigned char>(raw[i + 1]) << 8 : 0) |
                       (i + 2 < raw.size() ? static_cast<unsigned char>(raw[i + 2]) : 0);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < raw.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? alphabet[v & 63] : '=';
  }
  return "'sha256-" + out + "'";
}

// Whether `text` is UTF-8 as nlohmann::json reads it: no stray or missing
// continuation bytes, no overlong forms, surrogates or code points past
// U+10FFFF.
bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t more = 0;
    std::uint32_t code = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
      more = 1, code = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, code = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, code = lead & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    // `text.size() - i` counts the lead byte, so a lead needing `more` continuation bytes needs
    // more than `more` bytes left: "\xC3" at the end is false.
    if (text.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms fail the `least` bound: 0xC0 0x80 decodes to 0, below 0x80.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// `text` as a JSON string, escaped as nlohmann::json escapes it (UTF-8
// kept as it is). Text that is not UTF-8 goes through nlohmann::json itself,
// which puts U+FFFD in place of what it cannot read.
void appendJsonString(std::string& out, const std::string& text) {
  // One invalid sequence anywhere sends the whole text through nlohmann::json's replacing dump.
  if (!isUtf8(text)) {
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// Builds the board's JSON by hand, with each object's keys in alphabetical order and "day" only on
// a daily board; every string goes through appendJsonString.
std::string boardJson(Difficulty difficulty, Mode mode, const std::string& day,
                      const std::vector<BoardRow>& rows) {
  std::string out = "{";
  if (mode == Mode::Daily) {
    out += "\"day\":";
    appendJsonString(out, day);
    out += ",";
  }
  out += "\"difficulty\":";
  appendJsonString(out, difficultyName(difficulty));
  out += ",\"mode\":";
  appendJsonString(out, modeName(mode));
  out += ",\"rows\":[";
  for (const BoardRow& r : rows) {
    // Rows are compared by address, so only the first row goes without a leading comma.
    if (&r != &rows.front()) out += ",";
    out += "{\"date\":";
    appendJsonString(out, utcTime(r.uploadedAt));
    out += ",\"flags\":[";
    bool first = true;
    // The same split as flagsJson: empty pieces between commas are dropped, and `first` places the
    // commas between the pieces kept.
    for (std::size_t start = 0; start < r.flags.size();) {
      std::size_t end = r.flags.find(',', start);
      if (end == std::string::npos) end = r.flags.size();
      if (end > start) {
        if (!first) out += ",";
        appendJsonString(out, r.flags.substr(start, end - start));
        first = false;
      }
      start = end + 1;
    }
    out += "],\"name\":";
    appendJsonString(out, r.name);
    out += ",\"passes\":" + std::to_string(r.passes) + ",\"rank\":" + std::to_string(r.rank) +
           ",\"run\":" + std::to_string(r.runId) + ",\"score\":" + std::to_string(r.score) + ",\"version\":";
    appendJsonString(out, r.version);
    out += "}";
  }
  out += "]}";
  return out;
}

// The route handlers hold a reference to the Api to reach its store, limits and config, so the Api
// must outlive them.
struct Handlers {
  Api& api;

  // The player named by "Authorization: Bearer TOKEN", after their own rate
  // limit; null with the answer written when there is none.
  std::optional<Player> authenticate(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // Anything but "Bearer " followed by exactly 32 lowercase hex characters is refused before any
    // hashing or store access.
    if (header.compare(0, prefix.size(), prefix) != 0 || !isHex(header.substr(prefix.size()), 32)) {
      res.set_header("WWW-Authenticate", "Bearer");
      fail(res, 401, "send the player's token as \"Authorization: Bearer TOKEN\"");
      return std::nullopt;
    }
    // From here on only the token's SHA-256 is used: it keys the per-token limit and is what the
    // store looks the player up by.
    const std::string hash = sha256Hex(header.substr(prefix.size()));
    int retry = 0;
    // The limit is taken before the lookup, so requests with unknown tokens still use up their
    // bucket.
    if (!api.perToken_.take(hash, retry)) {
      res.set_header("Retry-After", std::to_string(retry));
      fail(res, 429, "too many requests for this player; try again in " + std::to_string(retry) + " s");
      return std::nullopt;
    }
    std::optional<Player> player = api.withStore([&](Store& s) { return s.playerByTokenHash(hash); });
    // The unknown-token answer is written here, and the empty optional is returned as it came.
    if (!player) {
      res.set_header("WWW-Authenticate", "Bearer");
      fail(res, 401, "unknown token");
    }
    return player;
  }

  void createPlayer(const httplib::Request& req, httplib::Response& res) {
    json body;
    std::string name;
    if (!objectBody(req, res, body) || !stringField(body, "name", res, name)) return;
    // The store is given check.name and check.key from the checker, not the name as sent.
    const NameCheck check = checkPlayerName(name);
    if (!check.ok) return fail(res, 422, check.reason);
    // The token goes back once in the 201 answer; the store is given only its hash.
    const std::string token = randomHex(16);
    Player player;
    const StoreStatus status = api.withStore(
        [&](Store& s) { return s.createPlayer(check.name, check.key, sha256Hex(token), nowMs(), player); });
    if (status == StoreStatus::Conflict) return fail(res, 409, "the name is taken");
    answer(res, 201, json{{"id", player.id}, {"name", player.name}, {"token", token}});
  }

  void createTicket(const httplib::Request& req, httplib::Response& res) {
    const std::optional<Player> player = authenticate(req, res);
    if (!player) return;
    json body;
    std::string difficultyText, modeText;
    if (!objectBody(req, res, body) || !stringField(body, "difficulty", res, difficultyText) ||
        !stringField(body, "mode", res, modeText))
      return;
    Ticket t;
    // The difficulty and mode are checked only after authentication and the body's fields, so a
    // bad field from an unknown token gets a 401 first.
    if (!difficultyOf(difficultyText, t.difficulty))
      return fail(res, 422, "\"difficulty\" must be EASY, NORMAL, HARD or EXTREME");
    if (!modeOf(modeText, t.mode)) return fail(res, 422, "\"mode\" must be ranked or daily");
    t.id = randomHex(16);
    t.playerId = player->id;
    t.version = api.config_.ticketVersion;
    t.issuedAt = nowMs();
    t.expiresAt = t.issuedAt + api.config_.ticketLifetimeMs;
    t.day = utcDay(t.issuedAt);
    // A daily game is the same game for everyone on that day; the secret
    // keeps the next days' clocks unknown.
    t.clock = t.mode == Mode::Daily ? hmacU32(api.dailySecret_, "daily " + t.day) : randomU32();
    // `abandoned` receives from issueTicket the count it reports, and goes into the answer as
    // "abandoned".
    int abandoned = 0;
    api.withStore([&](Store& s) {
      // The earlier-ticket check comes before issueTicket, so the ticket being issued does not
      // count against itself; a daily ticket for a player who had one that day has canRank false,
      // a ranked one always true.
      t.canRank = t.mode != Mode::Daily || !s.hadDailyTicket(player->id, t.day);
      s.issueTicket(t, abandoned);
      return 0;
    });
    json out{{"ticket", t.id},
             {"clock", t.clock},
             {"difficulty", difficultyName(t.difficulty)},
             {"mode", t.mode == Mode::Daily ? "daily" : "ranked"},
             {"version", t.version},
             {"expires", utcTime(t.expiresAt)},
             {"abandoned", abandoned},
             {"canRank", t.canRank}};
    // Only daily answers carry "day".
    if (t.mode == Mode::Daily) out["day"] = t.day;
    answer(res, 201, out);
  }

  void uploadRun(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    // The body is read whole first either way, so a refused upload never
    // leaves its bytes for the connection's next request.
    std::string bytes;
    bool tooLarge = false;
    // The callback stops the read by returning false once the body would pass MaxReplayBytes;
    // `tooLarge` tells that stop apart from one httplib made.
    const bool read = reader([&](const char* data, std::size_t size) {
      if (bytes.size() + size > MaxReplayBytes) {
        tooLarge = true;
        return false;
      }
      bytes.append(data, size);
      return true;
    });
    // The body was not read to its end, so the connection is closed rather than kept for another
    // request.
    if (tooLarge) {
      res.set_header("Connection", "close");
      return fail(res, 413, "a replay may be at most 256 KiB (after decompression)");
    }
    // Both refusals reuse the messages of the error handler in install().
    if (!read) {
      // httplib refused it already: too long by its Content-Length, or an
      // encoding it cannot undo.
      if (res.status == 413) return fail(res, 413, "a replay may be at most 256 KiB (after decompression)");
      if (res.status == 415) return fail(res, 415, "unsupported content encoding");
      return fail(res, 400, "the body could not be read");
    }

    // Authentication comes only after the whole body is read, so even a 401 leaves the connection
    // ready for its next request.
    const std::optional<Player> player = authenticate(req, res);
    if (!player) return;
    const std::string ticketId = req.get_header_value("X-Velsora-Ticket");
    if (!isHex(ticketId, 32)) return fail(res, 400, "send the ticket as \"X-Velsora-Ticket: TICKET\"");
    const std::int64_t now = nowMs();
    const std::optional<Ticket> ticket = api.withStore([&](Store& s) { return s.ticket(ticketId); });
    if (!ticket) return fail(res, 404, "no such ticket");
    if (ticket->playerId != player->id) return fail(res, 403, "the ticket is another player's");
    // Ticket checks in order: unknown 404, another player's 403, used 409, abandoned or expired
    // 410.
    if (ticket->state == "used") return fail(res, 409, "the ticket was used already");
    if (ticket->state == "abandoned") return fail(res, 410, "the ticket was given up for a newer one");
    if (ticket->expiresAt <= now) return fail(res, 410, "the ticket has expired");

    // checkUpload reads the replay against the ticket's clock and yields the version, passes and
    // play hash stored with the run.
    const UploadCheck check = checkUpload(bytes, ticket->clock);
    if (!check.ok) return fail(res, 422, check.reason);
    if (api.config_.simulators.count(check.version) == 0)
      return fail(res, 422, "line 2: version " + check.version + " cannot be verified here");

    // The queue depth is read before acceptRun, so a full queue answers 503 with Retry-After 30
    // and nothing is stored.
    if (api.withStore([](Store& s) { return s.queueDepth(); }) >= api.config_.queueLimit) {
      res.set_header("Retry-After", "30");
      return fail(res, 503, "the verification queue is full; try again later");
    }
    Run run;
    run.playerId = player->id;
    run.ticketId = ticketId;
    run.passes = check.passes;
    run.version = check.version;
    run.sha256 = sha256Hex(bytes);
    run.playHash = check.playHash;
    run.uploadedAt = now;
    std::int64_t runId = 0;
    bool duplicate = false;
    // Each store status maps to the answer of the matching check above; on Conflict, `duplicate`
    // tells a game uploaded before apart from a used ticket.
    const StoreStatus status = api.withStore([&](Store& s) { return s.acceptRun(run, bytes, runId, duplicate); });
    switch (status) {
      case StoreStatus::Ok:
        break;
      case StoreStatus::NotFound:
        return fail(res, 404, "no such ticket");
      case StoreStatus::Forbidden:
        return fail(res, 403, "the ticket is another player's");
      case StoreStatus::Gone:
        return fail(res, 410, "the ticket has expired or was given up");
      case StoreStatus::Conflict:
        return fail(res, 409,
                    duplicate ? "this game was uploaded before (the same keys on the same clock)"
                              : "the ticket was used already");
    }
    // The queued callback, when one was given, is called only after the run is stored.
    if (api.queued_) api.queued_();
    res.set_header("Location", "/api/v1/runs/" + std::to_string(runId));
    answer(res, 202, json{{"run", runId}, {"state", "queued"}});
  }

  void getRun(const httplib::Request& req, httplib::Response& res) {
    // The route allows at most 18 digits, so stoll cannot overflow: 999999999999999999 is below
    // 2^63.
    const std::int64_t id = std::stoll(req.matches[1].str());
    const std::optional<Run> run = api.withStore([&](Store& s) { return s.run(id); });
    if (!run) return fail(res, 404, "no such run");
    json out{{"run", run->id},
             {"state", runStateName(run->state)},
             {"score", run->score},
             {"reason", run->reason},
             {"passes", run->passes},
             {"version", run->version},
             {"flags", flagsJson(run->flags)}};
    answer(res, 200, out);
  }

  void getReplay(const httplib::Request& req, httplib::Response& res) {
    const std::int64_t id = std::stoll(req.matches[1].str());
    const std::optional<std::string> bytes = api.withStore([&](Store& s) { return s.replay(id); });
    if (!bytes) return fail(res, 404, "no such run");
    // Served as a download named after the run, e.g. velsora-run-7.replay, as plain UTF-8 text.
    res.set_header("Content-Disposition",
                   "attachment; filename=\"velsora-run-" + std::to_string(id) + ".replay\"");
    res.set_content(*bytes, "text/plain; charset=utf-8");
  }

  void getBoard(const httplib::Request& req, httplib::Response& res) {
    Difficulty difficulty;
    // The route takes letters only; an unknown difficulty is a 404, as for a board that does not
    // exist.
    if (!difficultyOf(req.matches[1].str(), difficulty)) return fail(res, 404, "no such board");
    Mode mode = Mode::Ranked;
    if (req.has_param("mode") && !modeOf(req.get_param_value("mode"), mode))
      return fail(res, 422, "mode must be ranked or daily");
    std::string day;
    if (mode == Mode::Daily) {
      // Without "day", a daily board shows the current UTC day; the pattern checks only the shape,
      // not that such a day exists.
      day = req.has_param("day") ? req.get_param_value("day") : utcDay(nowMs());
      static const std::regex dayPattern("^[0-9]{4}-[0-9]{2}-[0-9]{2}$");
      if (!std::regex_match(day, dayPattern)) return fail(res, 422, "day must be YYYY-MM-DD");
    }
    int limit = 100;
    if (req.has_param("limit")) {
      const std::string text = req.get_param_value("limit");
      static const std::regex number("^[0-9]{1,4}$");
      // One to four digits, then 1 to 1000: "0" and "1001" are refused; with no "limit" the board
      // has at most 100 rows.
      if (!std::regex_match(text, number) || std::stoi(text) < 1 || std::stoi(text) > 1000)
        return fail(res, 422, "limit must be a whole number from 1 to 1000");
      limit = std::stoi(text);
    }
    const std::vector<BoardRow> rows =
        api.withStore([&](Store& s) { return s.board(difficulty, mode, day, limit); });
    res.status = 200;
    res.set_content(boardJson(difficulty, mode, day, rows), JsonType);
  }
};

// The store is used from the constructor to get the daily secret, so `stores` must be ready when
// the Api is made.
Api::Api(ApiConfig config, std::unique_ptr<StorePool> stores, std::function<void()> queued)
    : config_(std::move(config)),
      stores_(std::move(stores)),
      queued_(std::move(queued)),
      perAddress_(config_.addressPerSecond, config_.addressBurst),
      perToken_(config_.tokenPerSecond, config_.tokenBurst) {
  // Made at the first start, kept in the database, never in the program.
  dailySecret_ = withStore([](Store& s) { return s.keepSecret(DailySecretName, randomHex(32)); });
  const std::string page = boardPageHtml();
  // The page's inline script and style are hashed once here, so the policy sent with "/" allows
  // exactly them; a missing tag makes its hash an empty string.
  pageSecurityPolicy_ = "default-src 'none'; script-src " + inlineHash(page, "<script", "</script>") +
                        "; style-src " + inlineHash(page, "<style", "</style>") +
                        "; connect-src 'self'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
                        "frame-ancestors 'none'";
}

void Api::install(httplib::Server& http) {
  // One shared Handlers is captured by every route's lambda, keeping it alive as long as the
  // server holds those routes.
  auto handlers = std::make_shared<Handlers>(Handlers{*this});
  // httplib refuses any body longer than MaxReplayBytes on every route; uploadRun sees that as a
  // failed read with status 413.
  http.set_payload_max_length(MaxReplayBytes);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});

  // Only paths under /api/ are limited by address; Unhandled lets the request go on to its route,
  // Handled ends it with the 429 written here.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.path.compare(0, 5, "/api/") != 0) return httplib::Server::HandlerResponse::Unhandled;
    std::vector<std::string> forwardedFor;
    for (std::size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
      forwardedFor.push_back(req.get_header_value("X-Forwarded-For", i));
    int retry = 0;
    // Every X-Forwarded-For header is passed with the trusted proxies, and clientAddress picks the
    // address the limit is kept for.
    if (perAddress_.take(clientAddress(req.remote_addr, forwardedFor, config_.trustedProxies), retry))
      return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Retry-After", std::to_string(retry));
    fail(res, 429, "too many requests from this address; try again in " + std::to_string(retry) + " s");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Runs for error statuses; a body already written, such as a handler's JSON error, is kept, and
  // only an empty one gets a JSON error here.
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* what = res.status == 404   ? "not found"
                       : res.status == 413 ? "a replay may be at most 256 KiB (after decompression)"
                       : res.status == 415 ? "unsupported content encoding"
                                           : "bad request";
    fail(res, res.status, what);
  });
  // An exception in a handler is logged to stderr with the method and path only, and the client
  // gets a 500 with no detail.
  http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "velsora-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
    fail(res, 500, "internal error");
  });

  http.Post("/api/v1/players",
            [handlers](const httplib::Request& q, httplib::Response& r) { handlers->createPlayer(q, r); });
  http.Post("/api/v1/tickets",
            [handlers](const httplib::Request& q, httplib::Response& r) { handlers->createTicket(q, r); });
  http.Post("/api/v1/runs", [handlers](const httplib::Request& q, httplib::Response& r,
                                       const httplib::ContentReader& c) { handlers->uploadRun(q, r, c); });
  http.Get(R"(/api/v1/runs/([0-9]{1,18}))",
           [handlers](const httplib::Request& q, httplib::Response& r) { handlers->getRun(q, r); });
  http.Get(R"(/api/v1/replays/([0-9]{1,18})\.replay)",
           [handlers](const httplib::Request& q, httplib::Response& r) { handlers->getReplay(q, r); });
  http.Get(R"(/api/v1/boards/([A-Za-z]{1,16}))",
           [handlers](const httplib::Request& q, httplib::Response& r) { handlers->getBoard(q, r); });
  // Reports the verification queue's depth with the status.
  http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    const std::int64_t depth = withStore([](Store& s) { return s.queueDepth(); });
    answer(res, 200, json{{"status", "ok"}, {"queue", depth}});
  });
  // The page is sent with the policy computed in the constructor.
  http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", pageSecurityPolicy_);
    res.set_content(boardPageHtml(), "text/html; charset=utf-8");
  });
  // The board has no icon, and says so: browsers ask for one on every
  // visit, and a 404 there is an error in each visitor's console.
  http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  // Every file of the page carries the mark by which the page knows that it
  // is served by the scoreboard, whose address (the page's own origin) it
  // then plays ranked games on by default (web/page.js).
  if (!config_.webFolder.empty() &&
      http.set_mount_point("/play", config_.webFolder, {{"X-Velsora-Scoreboard", "1"}})) {
    // These types are mapped only when the folder is mounted.
    http.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    http.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
  } else {
    // Without a mounted web folder, every /play path is a plain-text 404; its body is set here, so
    // the error handler leaves it as it is.
    http.Get(R"(/play(/.*)?)", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("The web build is not installed on this server (velsora-server --web DIR).\n",
                      "text/plain; charset=utf-8");
    });
  }
}

}  // namespace server
