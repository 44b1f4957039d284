#pragma once
// A picture that can be drawn: keeps its pixels (an SDL_Surface) and makes the GPU texture on first use.
#include <cstdint>
#include <memory>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture {
public:
    // Takes ownership of the surface (converted to ARGB8888 internally). A null surface gives an empty texture.
    explicit Texture(SDL_Surface* surface);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    SDL_Surface* Surface() const { return surface_; }
    // A number no other texture of this run has: a picture made again (a text that changed) is another
    // picture even when it lands at the address of the one it replaced.
    std::uint64_t Serial() const { return serial_; }
    // The same picture in grey (luminance), made on first request.
    std::shared_ptr<Texture> Grey() const;
    // The texture for a renderer (made on first use, remade for a new renderer).
    SDL_Texture* Get(SDL_Renderer* renderer, std::uint64_t rendererSerial) const;

private:
    SDL_Surface* surface_ = nullptr;
    std::uint64_t serial_;
    int width_ = 0;
    int height_ = 0;
    mutable SDL_Texture* texture_ = nullptr;
    mutable std::uint64_t textureSerial_ = 0;
    mutable std::shared_ptr<Texture> grey_;
};

using TexturePtr = std::shared_ptr<Texture>;

// Makes a texture from a surface (takes ownership); nullptr for a null surface.
TexturePtr MakeTexture(SDL_Surface* surface);

}  // namespace engine
