#pragma once
// Resources by path under the assets root: text files, pictures, existence, folder listing.
// Paths use '/' and may leave out the extension ("ItemImages/101" finds "ItemImages/101.png").
// Paths that are absolute or climb out of the root ("..") are refused.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Texture.h"

struct SDL_Surface;

namespace engine {

class Resources {
public:
    // Root folder (default: the build's assets folder). Changing it clears the caches.
    static void SetRoot(std::string root);
    static const std::string& Root();

    // The full path of a resource file (trying the known extensions), or "" when there is none.
    static std::string Resolve(std::string_view path, std::span<const char* const> extensions);
    static bool Exists(std::string_view path);
    static bool IsFolder(std::string_view path);
    // Whole text file ("" when missing); tries "", ".txt", ".json", ".csv", ".xml".
    static std::string ReadText(std::string_view path, bool* found = nullptr);
    // Entry names of a folder (files with their extension, and sub-folders), sorted by name.
    static std::vector<std::string> ListFolder(std::string_view path);

    // Picture by path (PNG, SVG, JPG, BMP via SDL_image; cached). When no file exists the missing-picture
    // provider is asked; if it gives nothing the result is nullptr (an empty picture). Never throws.
    static TexturePtr LoadPicture(std::string_view path);
    static void SetMissingPictureProvider(std::function<SDL_Surface*(const std::string& path)> provider);
    static void ClearCache();

    // True for a path that stays inside the root (no "..", not absolute, no NUL).
    static bool IsSafePath(std::string_view path);
};

}  // namespace engine
