#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace server {

RateLimiter::RateLimiter(int perMinute, int burst, std::size_t maxAddresses)
    : perSecond_(std::max(perMinute, 0) / 60.0), burst_(std::max(burst, 1)),
      maxAddresses_(std::max<std::size_t>(maxAddresses, 1)) {}

double RateLimiter::refill(Bucket& b, Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - b.at).count();
  b.tokens = std::min(burst_, b.tokens + std::max(elapsed, 0.0) * perSecond_);
  b.at = now;
  return b.tokens;
}

void RateLimiter::forgetIdle(Clock::time_point now) {
  // A full bucket is the same as none, so those go first; when every address is busy the
  // oldest memory goes, which errs on letting requests through.
  std::erase_if(buckets_, [&](const auto& entry) {
    Bucket b = entry.second;
    return refill(b, now) >= burst_;
  });
  if (buckets_.size() >= maxAddresses_)
    buckets_.clear();
}

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
  if (perSecond_ <= 0)
    return true;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxAddresses_)
      forgetIdle(now);
    it = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  if (refill(it->second, now) < 1)
    return false;
  it->second.tokens -= 1;
  return true;
}

int RateLimiter::retryAfter(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = buckets_.find(address);
  if (it == buckets_.end() || perSecond_ <= 0)
    return 1;
  const double missing = 1 - refill(it->second, now);
  return std::max(1, static_cast<int>(std::ceil(missing / perSecond_)));
}

} // namespace server
