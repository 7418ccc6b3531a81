// The PostgreSQL back end of the Store (being written).
#include "server/store.h"

namespace server {

std::unique_ptr<Store> openPostgresStore(const std::string&, std::string& error) {
  error = "the PostgreSQL back end is not built yet";
  return nullptr;
}

}  // namespace server
