// A token bucket per client address: a burst of requests goes through, then one more each
// time a token comes back.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
  using Clock = std::chrono::steady_clock;

  /// `perMinute` tokens come back a minute, up to `burst`; 0 per minute lets everything
  /// through. At most `maxAddresses` addresses are remembered.
  RateLimiter(int perMinute, int burst, std::size_t maxAddresses = 100000);

  /// Takes a token of `address`; false when it has none left.
  bool allow(const std::string& address, Clock::time_point now);

  /// Seconds until `address` has a token again (at least 1).
  int retryAfter(const std::string& address, Clock::time_point now);

private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double refill(Bucket& b, Clock::time_point now) const;
  void forgetIdle(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::size_t maxAddresses_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace server
