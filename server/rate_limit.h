// Token buckets, one per key (a client address, a player's token hash): a
// key may spend `burst` requests at once and gets `perSecond` back each
// second. Kept in memory: a restart forgives everyone.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
  // Takes one request's token; false (and the seconds until one is back in
  // `retryAfter`) when the bucket is empty.
  bool take(const std::string& key, int& retryAfter);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
