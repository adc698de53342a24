/*
 * Keeps one token bucket per client in a map guarded by a single mutex. allow and retryAfter both
 * map the address to its client, then refill that bucket from the time since it was last touched
 * before reading it. New buckets start full, so a new client gets its whole burst at once. When
 * the map is full, forgetIdle first drops buckets that would already be full, then the least
 * recently touched tenth. The caller supplies the time, so every call must use the same clock.
 */
#include "server/rate_limit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <vector>

namespace server {

// A negative perMinute counts as 0, which turns limiting off. burst and maxAddresses are raised to
// at least 1. For example, 30 a minute gives 0.5 tokens a second.
RateLimiter::RateLimiter(int perMinute, int burst, std::size_t maxAddresses)
    : perSecond_(std::max(perMinute, 0) / 60.0), burst_(std::max(burst, 1)),
      maxAddresses_(std::max<std::size_t>(maxAddresses, 1)) {}

double RateLimiter::refill(Bucket& b, Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - b.at).count();
  // Tokens grow linearly, capped at burst, and a negative elapsed time adds nothing. For example,
  // 0.2 tokens at 0.5 a second become 1.7 after 3 seconds. Moving at to now keeps the same
  // interval from being counted twice.
  b.tokens = std::min(burst_, b.tokens + std::max(elapsed, 0.0) * perSecond_);
  b.at = now;
  return b.tokens;
}

void RateLimiter::forgetIdle(Clock::time_point now) {
  // A full bucket is the same as none, so those go first; when every address is busy the
  // oldest memory goes, which errs on letting requests through.
  std::erase_if(buckets_, [&](const auto& entry) {
    // Works on a copy, so the test leaves the stored bucket's time unchanged.
    Bucket b = entry.second;
    return refill(b, now) >= burst_;
  });
  if (buckets_.size() < maxAddresses_)
    return;
  // Every client is busy: the tenth heard from longest ago goes, never the whole table (which
  // would hand a flood a fresh burst for every address).
  std::vector<std::pair<Clock::time_point, std::string>> byAge;
  byAge.reserve(buckets_.size());
  for (const auto& [client, bucket] : buckets_)
    byAge.emplace_back(bucket.at, client);
  // 100000 entries drop 10000; fewer than 20 entries drop one.
  const std::size_t drop = std::max<std::size_t>(1, byAge.size() / 10);
  // Moves the drop smallest times to the front without a full sort.
  std::nth_element(byAge.begin(), byAge.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                   byAge.end());
  for (std::size_t i = 0; i < drop; ++i)
    buckets_.erase(byAge[i].second);
}

std::string RateLimiter::clientOf(const std::string& address) {
  in6_addr v6{};
  // Only text containing ':' that parses as IPv6 is grouped; any other address is its own client.
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
    return address;
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // IPv4-mapped addresses become their IPv4 text, so they count together with plain IPv4.
  if (std::equal(kMappedPrefix, kMappedPrefix + 12, v6.s6_addr)) {
    char v4[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, v6.s6_addr + 12, v4, sizeof v4) ? v4 : address;
  }
  // Keeps the /64 prefix: 2001:db8:1:2:a:b:c:d becomes "2001:db8:1:2::/64".
  std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
  char text[INET6_ADDRSTRLEN];
  return inet_ntop(AF_INET6, &v6, text, sizeof text) ? std::string(text) + "/64" : address;
}

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
  if (perSecond_ <= 0)
    return true;
  const std::string client = clientOf(address);
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(client);
  if (it == buckets_.end()) {
    // Only a new client arriving at a full map triggers forgetting.
    if (buckets_.size() >= maxAddresses_)
      forgetIdle(now);
    it = buckets_.emplace(client, Bucket{burst_, now}).first;
  }
  // With less than one token the request is refused and nothing is taken, though the refill is
  // still saved.
  if (refill(it->second, now) < 1)
    return false;
  it->second.tokens -= 1;
  return true;
}

int RateLimiter::retryAfter(const std::string& address, Clock::time_point now) {
  const std::string client = clientOf(address);
  std::lock_guard lock(mutex_);
  const auto it = buckets_.find(client);
  if (it == buckets_.end() || perSecond_ <= 0)
    return 1;
  // For example, 0.2 tokens at 0.5 a second are 0.8 short, which is 1.6 seconds, rounded up to 2.
  const double missing = 1 - refill(it->second, now);
  return std::max(1, static_cast<int>(std::ceil(missing / perSecond_)));
}

} // namespace server
