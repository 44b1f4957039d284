// What the fuzz targets share: the check that stops a run on a broken property, and a temporary
// folder for the targets that need files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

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
        RemoveLeftovers(base, prefix);
        std::string pattern = (base / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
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
    // Folders of earlier runs that stopped on a finding (an abort skips the destructor): each is named
    // after its process, and removed once that process is gone.
    static void RemoveLeftovers(const std::filesystem::path& base, const std::string& prefix) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string pid = name.substr(prefix.size(), name.find('-', prefix.size()) - prefix.size());
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (std::filesystem::exists("/proc/" + pid, ec)) continue;
            std::filesystem::remove_all(entry.path(), ec);
        }
    }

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
