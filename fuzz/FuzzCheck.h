// What the fuzz targets share: the check that stops a run on a broken property, and a temporary
// folder for the targets that need files.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// Stops the run (libFuzzer keeps the input as a crash) when a property that must hold does not.
#define FK_FUZZ_CHECK(condition, what)                                                                   \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                         std::string(what).c_str());                                                     \
            std::abort();                                                                                \
        }                                                                                                \
    } while (0)

namespace fkfuzz {

inline std::string_view AsText(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of the process's own under `base` (default: the temporary folder), removed when the
// process ends normally.
class ProcessTempDir {
public:
    explicit ProcessTempDir(const char* prefix, std::filesystem::path base = {}) {
        if (base.empty()) base = std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ProcessTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A memory-backed folder when the system has one (the targets that commit to SQLite run much
// faster there), else the temporary folder.
inline std::filesystem::path FastTempBase() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
}

}  // namespace fkfuzz
