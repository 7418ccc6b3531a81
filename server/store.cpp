// Picking a Store back end from its address, and the defaults of the calls
// added after the first back ends.
#include "server/store.h"

#include <stdexcept>

namespace server {

// A value outside the five listed states, such as one cast from an integer, leaves the switch
// without a return and also reads as "error".
const char* runStateName(RunState state) {
  switch (state) {
    case RunState::Queued:
      return "queued";
    case RunState::Running:
      return "running";
    case RunState::Verified:
      return "verified";
    case RunState::Rejected:
      return "rejected";
    case RunState::Error:
      return "error";
  }
  return "error";
}

// Compares the name with each state's runStateName in turn, so the match is exact and
// case-sensitive: "verified" sets Verified, while "Verified" matches none and leaves state as it
// was.
bool runStateNamed(const std::string& name, RunState& state) {
  for (RunState s :
       {RunState::Queued, RunState::Running, RunState::Verified, RunState::Rejected, RunState::Error}) {
    if (name == runStateName(s)) {
      state = s;
      return true;
    }
  }
  return false;
}

const char* modeName(Mode mode) { return mode == Mode::Daily ? "daily" : "ranked"; }

bool Store::releaseRun(std::int64_t, const std::string&, const std::string&) {
  throw std::logic_error("this store back end cannot put a run back in the queue");
}

std::string Store::keepSecret(const std::string&, const std::string&) {
  throw std::logic_error("this store back end keeps no secrets");
}

// The PostgreSQL prefixes are checked first. "sqlite:" is cut off by its 7 characters, so
// "sqlite:data/a.db" opens "data/a.db". Any other address with "://" is refused, and anything else
// is taken as a plain SQLite path.
std::unique_ptr<Store> openStore(const std::string& address, std::string& error) {
  const auto startsWith = [&](const char* prefix) { return address.rfind(prefix, 0) == 0; };
  if (startsWith("postgresql://") || startsWith("postgres://")) return openPostgresStore(address, error);
  if (startsWith("sqlite:")) return openSqliteStore(address.substr(7), error);
  if (address.find("://") != std::string::npos) {
    error = "unknown database address '" + address + "' (sqlite:PATH or postgresql://...)";
    return nullptr;
  }
  return openSqliteStore(address, error);
}

}  // namespace server
