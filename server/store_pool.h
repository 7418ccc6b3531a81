// A few Stores on one database, each with a connection of its own, lent to
// the threads that answer HTTP requests one at a time. A request waits only
// for a free connection, never for another request's query: a board read
// goes on while an upload waits for the database's write lock (SQLite) or a
// ticket's row lock (PostgreSQL). SQLite's write-ahead log lets every
// connection read while one writes.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.h"

namespace server {

class StorePool {
 public:
  explicit StorePool(std::vector<std::unique_ptr<Store>> stores);
  StorePool(const StorePool&) = delete;
  StorePool& operator=(const StorePool&) = delete;

  // Runs f(store) on a store no other thread holds meanwhile.
  template <class F>
  auto with(F f) {
    Lent lent(*this);
    return f(*lent.store);
  }

 private:
  struct Lent {
    explicit Lent(StorePool& pool);
    ~Lent();
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    StorePool& pool;
    Store* store;
  };
  std::vector<std::unique_ptr<Store>> stores_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<Store*> free_;
};

// `first` and as many more Stores on `address` as make `size`; null with
// `error` set when one cannot be opened.
std::unique_ptr<StorePool> openStorePool(std::unique_ptr<Store> first, const std::string& address, int size,
                                         std::string& error);

}  // namespace server
