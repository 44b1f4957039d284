/*
 * Writes a file below the temporary folder, creating missing parent folders first and replacing
 * earlier content.
 */
#include "TestApp.h"

#include <fstream>

namespace enginetest {

void TempAssets::Write(const std::string& rel, const std::string& content) const {
    auto p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

}  // namespace enginetest
