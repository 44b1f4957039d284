#pragma once
// Shared fixture: a headless App on a fixed 1/60 s step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Resources.h"
#include "support/HeadlessApp.h"

namespace enginetest {

using fktest::HeadlessConfig;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<engine::App>(HeadlessConfig()); ASSERT_TRUE(app->Ok()) << app->Error(); }
    void TearDown() override { app.reset(); }
    engine::Node& Root() { return app->Root(); }
    std::unique_ptr<engine::App> app;
};

// A temporary folder used as the resources root for one test; the old root comes back afterwards.
class TempAssets {
public:
    TempAssets() {
        auto base = std::filesystem::temp_directory_path() /
                    ("fk_engine_test_" + std::to_string(::getpid()) + "_" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        dir_ = base;
        old_ = engine::Resources::Root();
        engine::Resources::SetRoot(dir_.string());
    }
    ~TempAssets() {
        engine::Resources::SetRoot(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& Dir() const { return dir_; }
    void Write(const std::string& rel, const std::string& content) const;

private:
    std::filesystem::path dir_;
    std::string old_;
};

}  // namespace enginetest
