/*
 * Turns relative resource names into files under one root folder and reads them as text, pictures
 * or folder listings. A name is checked lexically, its slashes are unified, and it is joined to
 * the root and tried with a list of extensions until a regular file matches. Root, picture cache
 * and fallback provider live in one shared state without a lock, so calls from several threads
 * need outside ordering. Failures come back as empty results or null, not as exceptions from the
 * file system.
 */
#include "engine/Resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/Log.h"

#ifndef FK_ASSETS_DIR
#define FK_ASSETS_DIR "assets"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {
struct State {
    std::string root = FK_ASSETS_DIR;
    std::unordered_map<std::string, TexturePtr> pictures;  // null entries remember misses
    std::function<SDL_Surface*(const std::string&)> provider;
};
// Built on first call, so code running during static initialisation can already use it.
State& S() {
    static State s;
    return s;
}

constexpr const char* kTextExt[] = {"", ".txt", ".json", ".csv", ".xml"};
// The bare name comes last here: "a.png" is tried as "a.png.png" first, then as "a.png".
constexpr const char* kPictureExt[] = {".png", ".svg", ".jpg", ".jpeg", ".bmp", ""};
constexpr const char* kAnyExt[] = {"", ".png", ".svg", ".jpg", ".jpeg", ".bmp", ".txt", ".json",
                                   ".csv", ".xml", ".wav", ".ogg", ".mp3"};

std::string Normalise(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

void Resources::SetRoot(std::string root) {
    S().root = std::move(root);
    // Cache keys are relative to the root, so entries kept from the old root would be served for
    // the new one.
    ClearCache();
}

const std::string& Resources::Root() { return S().root; }

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty()) return true;  // the root itself
    if (path.find('\0') != std::string_view::npos) return false;
    if (path.front() == '/' || path.front() == '\\') return false;
    if (path.size() > 1 && path[1] == ':') return false;  // drive letters
    std::string p = Normalise(path);
    std::size_t start = 0;
    // Checks whole segments: "a/../b" is refused at its second segment, while "a..b" passes. At
    // the last segment end is p.size(), so start moves past it and the loop stops.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::string Resources::Resolve(std::string_view path, std::span<const char* const> extensions) {
    if (!IsSafePath(path)) return {};
    std::string base = S().root + "/" + Normalise(path);
    std::error_code ec;
    for (const char* ext : extensions) {
        std::string full = base + ext;
        if (fs::is_regular_file(full, ec)) return full;
    }
    return {};
}

bool Resources::Exists(std::string_view path) {
    if (!IsSafePath(path)) return false;
    if (!Resolve(path, kAnyExt).empty()) return true;
    return IsFolder(path);
}

bool Resources::IsFolder(std::string_view path) {
    if (!IsSafePath(path)) return false;
    std::error_code ec;
    return fs::is_directory(S().root + "/" + Normalise(path), ec);
}

std::string Resources::ReadText(std::string_view path, bool* found) {
    if (found) *found = false;
    std::string full = Resolve(path, kTextExt);
    if (full.empty()) return {};
    std::ifstream in(full, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    // Set only once the file is open, which lets a caller tell an empty file from a missing one.
    if (found) *found = true;
    return ss.str();
}

std::vector<std::string> Resources::ListFolder(std::string_view path) {
    std::vector<std::string> names;
    if (!IsFolder(path)) return names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(S().root + "/" + Normalise(path), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TexturePtr Resources::LoadPicture(std::string_view path) {
    std::string key = Normalise(path);
    auto& st = S();
    // A remembered null returns here too, so a failed name costs no further disk access until the
    // cache is cleared.
    if (auto it = st.pictures.find(key); it != st.pictures.end()) return it->second;
    TexturePtr tex;
    if (IsSafePath(key) && !key.empty()) {
        std::string full = Resolve(key, kPictureExt);
        if (!full.empty()) {
            // A file that exists but cannot be decoded is logged and cached as null; the provider
            // is not asked.
            SDL_Surface* surf = IMG_Load(full.c_str());
            if (surf) tex = MakeTexture(surf);
            else LogError("picture could not be read: " + full + " (" + IMG_GetError() + ")");
        } else if (st.provider) {
            tex = MakeTexture(st.provider(key));
        }
    }
    st.pictures.emplace(key, tex);
    return tex;
}

void Resources::SetMissingPictureProvider(std::function<SDL_Surface*(const std::string&)> provider) {
    S().provider = std::move(provider);
    // Drops remembered misses, so the new provider gets asked for them.
    S().pictures.clear();
}

void Resources::ClearCache() { S().pictures.clear(); }

}  // namespace engine
