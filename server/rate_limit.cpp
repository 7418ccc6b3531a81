// The buckets refill lazily, when their key next asks; full buckets are
// forgotten now and then so the map stays as small as the active clients.
#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace server {

bool RateLimiter::take(const std::string& key, int& retryAfter) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double seconds = std::chrono::duration<double>(now - it->second.at).count();
      it = it->second.tokens + seconds * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto found = buckets_.try_emplace(key, Bucket{burst_, now}).first;
  Bucket& b = found->second;
  const double seconds = std::chrono::duration<double>(now - b.at).count();
  b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
  b.at = now;
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  retryAfter = std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)));
  return false;
}

}  // namespace server
