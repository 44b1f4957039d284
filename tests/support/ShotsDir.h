#pragma once
// Where screen tests save screenshots for a look by eye: the folder FK_SHOTS_DIR names (made when
// missing). Without it no screenshot is saved.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/App.h"

namespace fktest {

inline std::optional<std::filesystem::path> ShotsDir() {
    const char* env = std::getenv("FK_SHOTS_DIR");
    if (env == nullptr || *env == '\0') return std::nullopt;
    std::filesystem::path dir = env;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return std::nullopt;
    return dir;
}

// Saves the app's current frame as FILE in the screenshot folder; true also when there is none.
inline bool SaveShot(engine::App& app, const std::string& file) {
    const auto dir = ShotsDir();
    return !dir || app.SaveScreenshot((*dir / file).string());
}

}  // namespace fktest
