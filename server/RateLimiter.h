// A token bucket per client address: each address may send `burst` requests at once and then
// `ratePerSecond` more every second. Thread-safe; time comes from the caller so tests drive it.
// The buckets are spread over shards by the address's hash, each with its own lock, so requests from
// different addresses on different threads do not wait for one another.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // At most maxAddresses buckets are kept (each shard holds its share); beyond that, a shard drops
    // its buckets that have filled up again (they hold no information), and if none has, its oldest.
    RateLimiter(double ratePerSecond, double burst, std::size_t maxAddresses = 100000);
    ~RateLimiter();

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
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    Shard& ShardFor(const std::string& address) const;
    void Prune(Shard& shard, Clock::time_point now);

    const double rate_;
    const double burst_;
    const std::size_t shardCount_;
    const std::size_t maxPerShard_;
    std::unique_ptr<Shard[]> shards_;
};
