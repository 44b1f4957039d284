#pragma once
// Reading generated pictures in tests: an owning SDL surface pointer, its RGBA bytes row by row, and
// the share of pixels that are not fully transparent.
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace fktest {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The surface's bytes, 4 a pixel, without the row padding (empty for a null surface).
inline std::vector<unsigned char> Pixels(SDL_Surface* s) {
    std::vector<unsigned char> out;
    if (s == nullptr) return out;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->pitch);
        out.insert(out.end(), row, row + s->w * 4);
    }
    SDL_UnlockSurface(s);
    return out;
}

// Share of pixels that are not fully transparent.
inline double Coverage(SDL_Surface* s) {
    auto px = Pixels(s);
    std::size_t solid = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) solid += px[i] > 0 ? 1 : 0;
    return px.empty() ? 0.0 : static_cast<double>(solid) / static_cast<double>(px.size() / 4);
}

}  // namespace fktest
