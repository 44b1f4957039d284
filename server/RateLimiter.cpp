/*
 * Admits or refuses requests from a bucket per address that is refilled only when that address is
 * seen again, from the time passed since its last refill, so no timer runs. Allow finds the shard,
 * refills and takes a token under its lock, and has Prune make room before a new address enters a
 * full shard. WouldAllow does the same sum on a copy and stores nothing.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace {

constexpr std::size_t kMaxShards = 16;

}  // namespace

// shardCount_ must be declared before maxPerShard_ and shards_, which are computed from it. 100000
// addresses give 16 shards of 6250; 10 give 10 shards of 1.
RateLimiter::RateLimiter(double ratePerSecond, double burst, std::size_t maxAddresses)
    : rate_(std::max(0.0, ratePerSecond)),
      burst_(std::max(1.0, burst)),
      // Never more shards than addresses, so that the shards' shares add up to at most maxAddresses.
      shardCount_(std::clamp<std::size_t>(maxAddresses, 1, kMaxShards)),
      maxPerShard_(std::max<std::size_t>(1, maxAddresses) / shardCount_),
      shards_(std::make_unique<Shard[]>(shardCount_)) {}

RateLimiter::~RateLimiter() = default;

RateLimiter::Shard& RateLimiter::ShardFor(const std::string& address) const {
    return shards_[std::hash<std::string>{}(address) % shardCount_];
}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
    Shard& shard = ShardFor(address);
    std::lock_guard lock(shard.mutex);
    auto it = shard.buckets.find(address);
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= maxPerShard_) Prune(shard, now);
        it = shard.buckets.emplace(address, Bucket{burst_, now}).first;
    } else if (now > it->second.last) {
        // A time at or before the last refill does not get here, so it cannot take tokens away.
        // With 0.5 tokens, a rate of 20 and 0.1 s passed, the bucket holds 2.5.
        const double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        it->second.tokens = std::min(burst_, it->second.tokens + elapsed * rate_);
        it->second.last = now;
    }
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

bool RateLimiter::WouldAllow(const std::string& address, Clock::time_point now) const {
    const Shard& shard = ShardFor(address);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.buckets.find(address);
    // A new bucket would start with at least one token.
    if (it == shard.buckets.end()) return true;
    double tokens = it->second.tokens;
    if (now > it->second.last)
        tokens = std::min(burst_, tokens + std::chrono::duration<double>(now - it->second.last).count() * rate_);
    return tokens >= 1.0;
}

std::size_t RateLimiter::TrackedAddresses() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < shardCount_; ++i) {
        std::lock_guard lock(shards_[i].mutex);
        total += shards_[i].buckets.size();
    }
    return total;
}

void RateLimiter::Prune(Shard& shard, Clock::time_point now) {
    auto& buckets = shard.buckets;
    for (auto it = buckets.begin(); it != buckets.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        if (it->second.tokens + elapsed * rate_ >= burst_) it = buckets.erase(it);
        else ++it;
    }
    if (buckets.size() >= maxPerShard_) {
        // maxPerShard_ is at least 1, so the map is not empty here and erase gets a real element.
        auto oldest = std::min_element(buckets.begin(), buckets.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        buckets.erase(oldest);
    }
}
