#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <optional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/widgets/Text.h"
#include "platform/KeyValueStore.h"
#include "platform/Settings.h"
#include "rules/GameCore.h"

namespace {

using panelstest::PanelTest;
using panelstest::TempFolder;

class PrivacyPolicyPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        OpenStore();
        PrivacyPolicyPanel& privacy = Privacy();
        privacy.openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        privacy.quitApplication = [this] { ++quits; };
        privacy.userAgreementUrl = "https://example.org/agreement";
        privacy.privacyPolicyUrl = "https://example.org/privacy";
    }
    void TearDown() override {
        PlayerDatas::SetStore(nullptr);
        store.reset();
        PanelTest::TearDown();
    }
    // A launch: the store opened afresh and the settings read from it.
    void OpenStore() {
        PlayerDatas::SetStore(nullptr);
        store.reset();
        store.emplace(data.Path() / "save.db");
        PlayerDatas::SetStore(&*store);
        PlayerDatas::playerSetData.reset();
        GameCore::ReadPlayerSetData();
    }
    PrivacyPolicyPanel& Privacy() { return *panels.privacyPolicyPanel; }
    void Ask() {
        Privacy().ShowPanel([this] { ++continued; });
    }

    TempFolder data;
    std::optional<platform::KeyValueStore> store;
    std::vector<std::string> opened;
    int quits = 0;
    int continued = 0;
};

TEST_F(PrivacyPolicyPanelTest, ConsentGivenOnceIsStoredAndNeverAskedAgain) {
    Ask();
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(continued, 0);
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/AgreeButton"));
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(store->HasKey(PlayerDatas::playerSetSaveKey));

    // The next launch reads the consent back and goes on without showing anything.
    OpenStore();
    ASSERT_TRUE(PlayerDatas::playerSetData.has_value());
    EXPECT_TRUE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
    Ask();
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 2);
}

TEST_F(PrivacyPolicyPanelTest, InternationalBuildsNeverAsk) {
    const struct {
        const char* channel;
        bool international;
    } cases[] = {{"GooglePlay", true}, {"AppStoreIo", true}, {"TapTap", false}, {"Steam", false}, {"AppStore", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PrivacyPolicyPanel::IsInternationalChannel(c.channel), c.international) << c.channel;
    }
    platform::Settings settings;
    settings.Set(platform::Settings::kChannel, "GooglePlay");
    Privacy().Configure(settings);
    Ask();
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(store->HasKey(PlayerDatas::playerSetSaveKey));  // nothing was agreed to
}

TEST_F(PrivacyPolicyPanelTest, RefusingAsksBeforeQuittingAndThinkingAgainAsksForConsentAgain) {
    Ask();
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/RefuseButton"));
    EXPECT_FALSE(Shown(&Privacy()));
    SelectPanel& select = *panels.selectPanel;
    ASSERT_TRUE(Shown(&select));
    EXPECT_EQ(select.promptText->GetText(),
              "拒绝《用户协议》和《隐私政策》的授权，您将无法继续进行游戏，请确认是否取消授权并退出游戏。");
    EXPECT_EQ(select.buttonTextList[0]->GetText(), "退出游戏");
    EXPECT_EQ(select.buttonTextList[1]->GetText(), "我再想想");
    app->TapScreen({10.0f, 10.0f});  // the background does not close this question
    EXPECT_TRUE(Shown(&select));

    ASSERT_TRUE(app->TapPath("SelectPanel/Window/Buttons/Button1"));  // 我再想想
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(continued, 0);

    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/RefuseButton"));
    ASSERT_TRUE(app->TapPath("SelectPanel/Window/Buttons/Button0"));  // 退出游戏
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(continued, 0);
    EXPECT_FALSE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
    EXPECT_FALSE(store->HasKey(PlayerDatas::playerSetSaveKey));
}

TEST_F(PrivacyPolicyPanelTest, KeysNeverGiveConsentAndEscAsksLikeARefusal) {
    Ask();
    app->PressKey(SDLK_RETURN);
    Frames(1);
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(continued, 0);
    app->PressKey(SDLK_ESCAPE);
    Frames(1);
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_TRUE(Shown(panels.selectPanel));
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
}

TEST_F(PrivacyPolicyPanelTest, DocumentLinksOpenTheirPagesInTheBrowser) {
    Ask();
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/UserAgreementButton"));
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/PrivacyPolicyButton"));
    Privacy().OnPrivacyPolicyButtonClick(7);  // any other value is the privacy policy
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/agreement", "https://example.org/privacy",
                                                "https://example.org/privacy"}));
    EXPECT_TRUE(Shown(&Privacy()));  // reading the documents answers nothing
}

TEST_F(PrivacyPolicyPanelTest, TheAddressesComeFromTheSettings) {
    platform::Settings settings;
    settings.Set(platform::Settings::kUserAgreementUrl, "https://game.example/a.html");
    settings.Set(platform::Settings::kPrivacyPolicyUrl, "https://game.example/p.html");
    Privacy().Configure(settings);
    EXPECT_EQ(Privacy().userAgreementUrl, "https://game.example/a.html");
    EXPECT_EQ(Privacy().privacyPolicyUrl, "https://game.example/p.html");
    EXPECT_FALSE(Privacy().isInternationalVersion);
}

}  // namespace
