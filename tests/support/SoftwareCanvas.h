#pragma once
// A software SDL renderer over a surface of its own, with the engine's Renderer on it: drawing checks
// read the surface's pixels back. `direct` hands the surface to the Renderer too, so it writes the
// work it can into the surface itself (as the headless game does); without it everything goes
// through SDL.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Renderer.h"

namespace fktest {

class SoftwareCanvas {
public:
    SoftwareCanvas(int width, int height, bool direct = false) : width_(width), height_(height) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<engine::Renderer>(sdl_, direct ? surface_ : nullptr);
    }
    ~SoftwareCanvas() {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    engine::Renderer& R() { return *renderer_; }

    // One pixel (ARGB), after what SDL still holds back is drawn.
    std::uint32_t At(int x, int y) {
        SDL_RenderFlush(sdl_);
        return static_cast<const std::uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
    }

    // Every pixel, row by row, without the row padding.
    std::vector<std::uint32_t> Pixels() {
        SDL_RenderFlush(sdl_);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        for (int y = 0; y < height_; ++y) {
            std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                        static_cast<const char*>(surface_->pixels) + y * surface_->pitch,
                        static_cast<std::size_t>(width_) * 4);
        }
        return out;
    }

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<engine::Renderer> renderer_;
};

}  // namespace fktest
