// The game's one random source.
//
// A small PCG32 generator (O'Neill's XSH-RR variant) with its own integer mapping, so a seed gives the
// same draws on every platform and standard library. CommonFunctions draws from one shared instance;
// tests and the battle simulator seed it with CommonFunctions::SetRandomSeed. The shared instance is
// meant for the game's main thread; other threads (for example the game server) keep their own
// GameRandom objects.
#pragma once

#include <cstdint>

class GameRandom {
public:
    // Seeds from the operating system's entropy source.
    GameRandom();
    explicit GameRandom(std::uint64_t seed, std::uint64_t stream = 0xda3e39cb94b95bdbULL);

    void Seed(std::uint64_t seed, std::uint64_t stream = 0xda3e39cb94b95bdbULL);

    // Next raw 32-bit output.
    std::uint32_t NextUInt32();

    // Uniform integer in [0, bound) without bias; bound 0 stands for 2^32.
    std::uint32_t NextBelow(std::uint64_t bound);

    // Uniform integer in [min, max], both ends included (the ends are swapped when max < min).
    int NextInt(int min, int max);

    // Uniform float in [0, 1], both ends included (steps of 1 / 2^24).
    float NextFloat01();

    // Uniform double in [0, 1) (53 random bits).
    double NextDouble();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1;
};
