#pragma once
// Generated pictures for every picture path the game names but does not ship, so that no screen shows
// an empty box. The resource loader asks for a picture only when its file is missing, so a real PNG in
// assets/ always wins.
//
// Pictures are chosen by path prefix ("ItemImages/", "BattlePanel/Number/0/", "MapItemImages/3/...").
// The rest of the path after the prefix (the suffix: an id, a quality, a character) picks the variant.
// Paths outside every known prefix give null, which the loader turns into an empty picture.
// Output depends only on the path and the registrations: the same path always gives the same pixels.
// Destroy the provider before SDL is shut down (before the App); it uninstalls itself.
//
// The provider knows nothing of game data. The game fills that in:
//  - RegisterIcon(path, label, colour): the label (usually one character) and colour drawn on that
//    exact path's picture, e.g. an item icon in its quality colour with the item's first character;
//  - SetIconLookup(fn): the same, answered on demand for paths not registered;
//  - RegisterPrefix(prefix, generator): its own generator for a family of paths (longest prefix wins).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class PlaceholderArt {
public:
    // Gets the full path and the part after the matched prefix; returns a new surface (the caller owns
    // it) or null.
    using Generator = std::function<SDL_Surface*(const std::string& path, const std::string& suffix)>;

    struct Icon {
        std::string label;
        Color colour;
    };

    // Font used for text on pictures (bold Noto Sans CJK, Simplified Chinese face).
    static constexpr const char* kDefaultFontFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
    static constexpr int kDefaultFontFace = 2;

    // With the generators for every family of pictures the game uses.
    explicit PlaceholderArt(std::string fontFile = kDefaultFontFile, int fontFace = kDefaultFontFace);
    ~PlaceholderArt();
    PlaceholderArt(const PlaceholderArt&) = delete;
    PlaceholderArt& operator=(const PlaceholderArt&) = delete;

    // A new surface for the path, or null when no prefix knows it.
    SDL_Surface* Make(const std::string& path);

    // Keeps the pictures that took a while to paint (kCacheMinMilliseconds or more) as PNG files under
    // `folder`/<recipe>/ and loads them from there in later runs instead of painting them again. The
    // recipe key must change whenever the pictures would (the program's build, the tables that give
    // labels); the file of a picture is named by its path and registered label. Folders of other
    // recipes under `folder` are removed. An unreadable or odd file is painted again and replaced.
    // An empty folder turns the cache off.
    void SetDiskCache(const std::string& folder, const std::string& recipeKey);
    static constexpr double kCacheMinMilliseconds = 2.0;
    // Pictures loaded from the disk cache and painted, since the provider was made (for tests).
    int CacheHits() const { return cacheHits_; }
    int Painted() const { return painted_; }
    // Makes this object the resource loader's missing-picture provider (it must outlive that use;
    // the destructor removes it again). Once installed, registrations clear the loader's picture cache
    // so that pictures already made are made again with the new labels.
    void Install();

    void RegisterIcon(const std::string& path, std::string label, Color colour);
    // Asked for the label and colour of a path that has no registered icon (e.g. looks the item id up in
    // the game's tables); returns false when it does not know the path. Registered icons come first.
    using IconLookup = std::function<bool(const std::string& path, Icon& icon)>;
    void SetIconLookup(IconLookup lookup);
    // The registered icon of the path, else the lookup's answer; null when neither knows it.
    const Icon* FindIcon(const std::string& path);
    void RegisterPrefix(const std::string& prefix, Generator generator);
    void RemovePrefix(const std::string& prefix);
    bool Knows(const std::string& path) const;
    std::vector<std::string> Prefixes() const;

    // ---- generic pictures, for the game's own generators ----
    // Item-style icon: rounded frame in `colour` on a dark inset, `label` in the middle.
    SDL_Surface* FramedIcon(int size, const std::string& label, Color colour);
    // Round portrait: a head and shoulders in `colour` with `label` on a ring.
    SDL_Surface* RoundHead(int size, const std::string& label, Color colour);
    // Rounded button with a gradient and a bevel; the label is optional.
    SDL_Surface* Button(int width, int height, Color colour, const std::string& label = "");
    // A small rounded tag with text ("NEW").
    SDL_Surface* Tag(int width, int height, const std::string& label, Color colour);
    // Panel background: dark ice-blue glass with a steel frame and gold corner accents.
    SDL_Surface* Panel(int width, int height, Color tint);
    // An empty frame (transparent middle).
    SDL_Surface* Frame(int width, int height, Color colour);
    // One character of a floating number ("0".."9", "+", "-", ...), outlined and crisp.
    SDL_Surface* Glyph(const std::string& character, int height, Color fill, Color outline);
    // A stone and ice tower; the variant changes banner and crystal colours.
    SDL_Surface* Tower(int variant);
    // A horizontal bar fill.
    SDL_Surface* Bar(int width, int height, Color colour);
    // Text picture on a banner.
    SDL_Surface* Banner(int width, int height, const std::string& text, Color colour);

    // A font of this pixel size (cached; null when the font file cannot be opened).
    TTF_Font* Font(int pixelSize);

private:
    struct Family {
        std::string prefix;
        Generator generator;
    };
    void RegisterDefaults();
    SDL_Surface* PaintPicture(const std::string& path);
    std::string CacheFile(const std::string& path);

    std::string fontFile_;
    int fontFace_;
    bool ttfStarted_ = false;
    bool installed_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, Icon> icons_;
    IconLookup lookup_;
    Icon looked_;  // the lookup's last answer
    std::vector<Family> families_;  // longest prefix first
    std::string cacheFolder_;       // <folder>/<recipe>, empty when off
    int cacheHits_ = 0;
    int painted_ = 0;
};

// Stable 32-bit hash of a text (FNV-1a), for deterministic variation by path or id.
std::uint32_t StableHash(const std::string& text);

}  // namespace engine
