#include "server/RateLimiter.h"

#include <algorithm>

RateLimiter::RateLimiter(double ratePerSecond, double burst, std::size_t maxAddresses)
    : rate_(std::max(0.0, ratePerSecond)), burst_(std::max(1.0, burst)), maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) Prune(now);
        it = buckets_.emplace(address, Bucket{burst_, now}).first;
    } else if (now > it->second.last) {
        const double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        it->second.tokens = std::min(burst_, it->second.tokens + elapsed * rate_);
        it->second.last = now;
    }
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

bool RateLimiter::WouldAllow(const std::string& address, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    const auto it = buckets_.find(address);
    if (it == buckets_.end()) return true;
    double tokens = it->second.tokens;
    if (now > it->second.last)
        tokens = std::min(burst_, tokens + std::chrono::duration<double>(now - it->second.last).count() * rate_);
    return tokens >= 1.0;
}

std::size_t RateLimiter::TrackedAddresses() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

void RateLimiter::Prune(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        if (it->second.tokens + elapsed * rate_ >= burst_) it = buckets_.erase(it);
        else ++it;
    }
    if (buckets_.size() >= maxAddresses_) {
        auto oldest = std::min_element(buckets_.begin(), buckets_.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        buckets_.erase(oldest);
    }
}
