// Picking a Store back end from its address, and the defaults of the calls
// added after the first back ends.
#include "server/store.h"

#include <stdexcept>

namespace server {

bool Store::releaseRun(std::int64_t, const std::string&, const std::string&) {
  throw std::logic_error("this store back end cannot put a run back in the queue");
}

std::string Store::keepSecret(const std::string&, const std::string&) {
  throw std::logic_error("this store back end keeps no secrets");
}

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
