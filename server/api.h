// The HTTP side of the server: the JSON API under /api/v1/, the board page
// at "/", the web build under /play/ and /healthz. Handlers parse, ask the
// Store and answer; the verifiers run elsewhere (worker.h) and are only
// woken from here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/rate_limit.h"
#include "server/store_pool.h"

namespace httplib {
class Server;
}

namespace server {

struct ApiConfig {
  std::map<std::string, std::string> simulators;  // the versions that can be verified
  std::string ticketVersion;                      // the version tickets name
  std::string webFolder;                          // served under /play/; empty: none
  std::int64_t queueLimit = 1000;                 // runs waiting before uploads get 503
  std::int64_t ticketLifetimeMs = 2 * 60 * 60 * 1000;
  double addressPerSecond = 10, addressBurst = 60;  // every /api/ request, per client address
  std::set<std::string> trustedProxies;             // whose X-Forwarded-For names the client (client_address.h)
  double tokenPerSecond = 1, tokenBurst = 20;       // tickets and uploads, per player
};

class Api {
 public:
  // Each request borrows one of `stores` for each call; `queued` is called
  // after each stored run (to wake the verifiers).
  Api(ApiConfig config, std::unique_ptr<StorePool> stores, std::function<void()> queued);
  void install(httplib::Server& http);

 private:
  ApiConfig config_;
  std::unique_ptr<StorePool> stores_;
  std::function<void()> queued_;
  std::string dailySecret_;
  RateLimiter perAddress_;
  RateLimiter perToken_;
  std::string pageSecurityPolicy_;

  template <class F>
  auto withStore(F f) {
    return stores_->with(f);
  }
  friend struct Handlers;
};

// The answer to a board read: {"day" (daily boards only), "difficulty",
// "mode", "rows": [{"date", "flags", "name", "passes", "rank", "run",
// "score", "version"}, ...]}, keys in that order, as nlohmann::json would
// write it, but written straight into the text: the board is the one hot
// read, and building a JSON value of its rows cost more CPU than reading
// them from the database.
std::string boardJson(Difficulty difficulty, Mode mode, const std::string& day, const std::vector<BoardRow>& rows);

// "YYYY-MM-DD" (UTC) of a time in milliseconds since the epoch, and the
// time in ISO 8601 ("2026-12-17T08:30:00Z").
std::string utcDay(std::int64_t ms);
std::string utcTime(std::int64_t ms);

}  // namespace server
