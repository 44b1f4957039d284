/*
 * Keeps a picture as an ARGB8888 surface and derives two things from it on demand, a GPU texture
 * and a grey copy, each cached in a mutable member. The surface stays after the upload, so Get can
 * build the texture again for another renderer. Get and the destructor both consult LiveRenderers
 * before they destroy a cached texture.
 */
#include "engine/Texture.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace engine {

namespace detail {
// Renderers alive right now, by serial: a texture made by a destroyed renderer is already gone.
std::unordered_set<std::uint64_t>& LiveRenderers() {
    static std::unordered_set<std::uint64_t> live;
    return live;
}
}  // namespace detail

namespace {
std::uint64_t NextTextureSerial() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}
}  // namespace

Texture::Texture(SDL_Surface* surface) : serial_(NextTextureSerial()) {
    if (!surface) return;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // Conversion makes a new surface, so the one passed in is freed here; if it fails,
        // surface_ stays null and both sizes stay 0.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = conv;
    }
    surface_ = surface;
    if (surface_) {
        width_ = surface_->w;
        height_ = surface_->h;
    }
}

Texture::~Texture() {
    if (texture_ && detail::LiveRenderers().count(textureSerial_)) SDL_DestroyTexture(texture_);
    if (surface_) SDL_FreeSurface(surface_);
}

SDL_Texture* Texture::Get(SDL_Renderer* renderer, std::uint64_t serial) const {
    if (!surface_ || !renderer) return nullptr;
    // Serials are compared, not pointers, since a new renderer may get the address of a destroyed
    // one.
    if (texture_ && textureSerial_ == serial) return texture_;
    if (texture_ && detail::LiveRenderers().count(textureSerial_)) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTextureFromSurface(renderer, surface_);
    textureSerial_ = serial;
    if (texture_) {
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    }
    return texture_;
}

std::shared_ptr<Texture> Texture::Grey() const {
    if (grey_ || !surface_) return grey_;
    SDL_Surface* g = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!g) return nullptr;
    SDL_LockSurface(g);
    for (int y = 0; y < g->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(g->pixels) + y * g->pitch);
        for (int x = 0; x < g->w; ++x) {
            Uint32 p = row[x];
            Uint32 a = p >> 24, r = (p >> 16) & 0xFF, gg = (p >> 8) & 0xFF, b = p & 0xFF;
            // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 +
            // 500) / 1000 = 76 and white gives 255, so l fits in eight bits.
            Uint32 l = (r * 299 + gg * 587 + b * 114 + 500) / 1000;
            row[x] = (a << 24) | (l << 16) | (l << 8) | l;
        }
    }
    SDL_UnlockSurface(g);
    grey_ = std::make_shared<Texture>(g);
    return grey_;
}

TexturePtr MakeTexture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    return std::make_shared<Texture>(surface);
}

}  // namespace engine
