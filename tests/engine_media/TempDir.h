#pragma once
// A fresh folder under the system temp folder, removed with everything in it at the end of the test.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace fktest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("fk_media_" + std::to_string(rd()));
            std::error_code ec;
            if (std::filesystem::create_directories(path_, ec)) break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

    // Writes `bytes` to the relative path, creating folders.
    void Write(const std::string& relative, const std::string& bytes) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

private:
    std::filesystem::path path_;
};

}  // namespace fktest
