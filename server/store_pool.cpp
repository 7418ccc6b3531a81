// Lending a pool's Stores: a free list under a mutex, a wait when it is empty.
#include "server/store_pool.h"

#include <utility>

namespace server {

// free_ holds raw pointers into stores_, which owns every store for the pool's life.
StorePool::StorePool(std::vector<std::unique_ptr<Store>> stores) : stores_(std::move(stores)) {
  for (const std::unique_ptr<Store>& store : stores_) free_.push_back(store.get());
}

// Waits until a store is free, rechecking after each wakeup; the last store returned is the first
// lent out.
StorePool::Lent::Lent(StorePool& owner) : pool(owner) {
  std::unique_lock<std::mutex> lock(pool.mutex_);
  pool.returned_.wait(lock, [&] { return !pool.free_.empty(); });
  store = pool.free_.back();
  pool.free_.pop_back();
}

StorePool::Lent::~Lent() {
  {
    std::lock_guard<std::mutex> lock(pool.mutex_);
    pool.free_.push_back(store);
  }
  pool.returned_.notify_one();
}

std::unique_ptr<StorePool> openStorePool(std::unique_ptr<Store> first, const std::string& address, int size,
                                         std::string& error) {
  std::vector<std::unique_ptr<Store>> stores;
  stores.push_back(std::move(first));
  // size counts first, so a size of 1 or less keeps first alone; on a failed open the stores made
  // so far are dropped with the vector.
  while (static_cast<int>(stores.size()) < size) {
    std::unique_ptr<Store> store = openStore(address, error);
    if (!store) return nullptr;
    stores.push_back(std::move(store));
  }
  return std::make_unique<StorePool>(std::move(stores));
}

}  // namespace server
