// Headless pictures of the start-up wait panel and the sponsor-video overlay. They are written to a
// temporary folder, and also to $FK_SCREENSHOT_DIR when it is set (to look at them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "NetClientFixture.h"
#include "engine/Time.h"
#include "platform/native/DesktopNative.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"

namespace {

void Save(engine::App& app, const nc::TempFolder& folder, const std::string& name) {
    const auto path = folder.path() / name;
    ASSERT_TRUE(app.SaveScreenshot(path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    if (const char* dir = std::getenv("FK_SCREENSHOT_DIR")) {
        std::filesystem::copy_file(path, std::filesystem::path(dir) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

TEST(ScreenshotTest, StartUpWaitPanelAndSponsorVideo) {
    nc::TempFolder shots;
    const std::string closed = "http://127.0.0.1:" + std::to_string(nc::ClosedPort()) + "/";
    nc::Game game(closed);
    game.Frame();
    if (auto* panel = FindPanel<PrivacyPolicyPanel>(); panel != nullptr && panel->IsShowing()) panel->OnButtonClick(1);
    for (int i = 0; i < 20; ++i) game.Frame();
    ASSERT_TRUE(game.WaitPanelShowing());
    Save(game.App(), shots, "startup-wait-panel.png");

    // The sponsor video, three seconds in.
    InterfaceManager& manager = *InterfaceManager::interfaceManagerInsta;
    manager.InitAdSdk();
    ASSERT_TRUE(game.RunUntil([] { return platform::NativeActivity::Instance().IsRewardedAdLoaded(); }, 200));
    manager.ShowRewardVideoAd(nullptr, nullptr, nullptr);
    for (int i = 0; i < 180; ++i) game.Frame();
    ASSERT_TRUE(manager.sponsorVideoPanel->IsShowing());
    Save(game.App(), shots, "sponsor-video.png");
}

}  // namespace
