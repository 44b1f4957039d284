// A token bucket per client address: each address may send `burst` requests at once and then
// `ratePerSecond` more every second. Thread-safe; time comes from the caller so tests drive it.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // At most maxAddresses buckets are kept; beyond that, buckets that have filled up again are dropped
    // (they hold no information), and if none has, the oldest is.
    RateLimiter(double ratePerSecond, double burst, std::size_t maxAddresses = 100000);

    // Takes one token from the address's bucket; false when it is empty.
    bool Allow(const std::string& address, Clock::time_point now);
    // Whether Allow would succeed now, taking nothing.
    bool WouldAllow(const std::string& address, Clock::time_point now) const;

    std::size_t TrackedAddresses() const;

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last{};
    };
    void Prune(Clock::time_point now);

    const double rate_;
    const double burst_;
    const std::size_t maxAddresses_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
