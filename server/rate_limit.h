// A token bucket per client: a burst of requests goes through, then one more each time a
// token comes back. An IPv4 address is one client; an IPv6 client is its /64, since one
// machine is handed a whole /64 and may send from any address in it.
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
  /// through. At most `maxAddresses` clients are remembered; past that, those with a full
  /// bucket are forgotten, then the longest unheard of.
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

  /// The client an address belongs to: itself, or the /64 of an IPv6 address.
  static std::string clientOf(const std::string& address);

  double perSecond_;
  double burst_;
  std::size_t maxAddresses_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace server
