/*
 * Produces repeatable random numbers from a 64-bit state and a fixed increment. NextUInt32 moves
 * the state one step per call; NextBelow maps its output to a range for NextInt and NextFloat01,
 * while NextDouble joins two raw outputs. For a given seed the order of calls matters: an added or
 * removed draw shifts the ones after it.
 */
#include "data/GameRandom.h"

#include <random>

GameRandom::GameRandom() {
    std::random_device device;
    const std::uint64_t seed = (std::uint64_t{device()} << 32) ^ device();
    const std::uint64_t stream = (std::uint64_t{device()} << 32) ^ device();
    Seed(seed, stream);
}

GameRandom::GameRandom(std::uint64_t seed, std::uint64_t stream) { Seed(seed, stream); }

void GameRandom::Seed(std::uint64_t seed, std::uint64_t stream) {
    state_ = 0;
    // The increment must be odd for the state to run through all 2^64 values. The shift drops the
    // top bit of stream.
    inc_ = (stream << 1) | 1u;
    NextUInt32();
    state_ += seed;
    NextUInt32();
}

std::uint32_t GameRandom::NextUInt32() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

std::uint32_t GameRandom::NextBelow(std::uint64_t bound) {
    if (bound == 0 || bound > 0xFFFFFFFFULL) return NextUInt32();
    const auto b = static_cast<std::uint32_t>(bound);
    // Lemire's multiply-and-reject: unbiased and independent of the library.
    std::uint64_t m = std::uint64_t{NextUInt32()} * b;
    auto low = static_cast<std::uint32_t>(m);
    if (low < b) {
        // This is 2^32 mod b: for b = 10 it is 6, so low values 0 to 5 are redrawn. It is below b,
        // so the outer test skips the division for most draws.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-b) % b;
        while (low < threshold) {
            m = std::uint64_t{NextUInt32()} * b;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

int GameRandom::NextInt(int min, int max) {
    if (max < min) {
        const int t = min;
        min = max;
        max = t;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1u;
    // The full int range spans 2^32, which NextBelow takes as 0.
    const std::uint32_t offset = NextBelow(span == (std::uint64_t{1} << 32) ? 0 : span);
    return static_cast<int>(static_cast<std::int64_t>(min) + offset);
}

float GameRandom::NextFloat01() {
    // The 2^24 + 1 outcomes all fit a float exactly.
    return static_cast<float>(NextBelow((1u << 24) + 1u)) / static_cast<float>(1u << 24);
}

double GameRandom::NextDouble() {
    const std::uint64_t hi = NextUInt32() >> 5;  // 27 bits
    const std::uint64_t lo = NextUInt32() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;
}
