// Every hub and summon screen at 16:9, 21:9 and 4:3: each text fits its box (no cut Chinese text) and
// every button lies on the screen. With FK_SHOTS_DIR set, each state is also saved as a screenshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HubFixture.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

namespace {

using hubtest::Game;

struct Size {
    const char* name;
    int width, height;
};

// What is wrong with the shown part of a screen: texts wider (one line) or taller (wrapped) than their
// box, buttons outside the canvas.
std::vector<std::string> Problems(const engine::Node& node, const engine::Rect& canvas) {
    std::vector<std::string> out;
    if (!node.ActiveInHierarchy()) return out;
    if (const auto* text = node.GetComponent<engine::Text>(); text != nullptr && !text->GetText().empty()) {
        const engine::Vec2 size = node.Size();
        if (!text->wrap && text->PreferredWidth() > size.x + 1.0f) {
            out.push_back(node.Path() + ": \"" + text->GetText() + "\" is " + std::to_string(text->PreferredWidth()) +
                          " wide in " + std::to_string(size.x));
        }
        if (text->wrap && text->PreferredHeight() > size.y + 1.0f) {
            out.push_back(node.Path() + ": \"" + text->GetText() + "\" is " + std::to_string(text->PreferredHeight()) +
                          " tall in " + std::to_string(size.y));
        }
    }
    if (node.GetComponent<engine::Button>() != nullptr) {
        const engine::Rect r = node.WorldRect();
        if (r.x < canvas.x - 0.5f || r.y < canvas.y - 0.5f || r.x + r.w > canvas.x + canvas.w + 0.5f ||
            r.y + r.h > canvas.y + canvas.h + 0.5f) {
            out.push_back(node.Path() + ": button off the screen");
        }
    }
    for (const auto& child : node.Children()) {
        auto more = Problems(*child, canvas);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

class LayoutTest : public ::testing::TestWithParam<Size> {
protected:
    hubtest::Server server;
    fktest::TempDir save{"fk_hub_layout_"};

    void Check(Game& game, const std::string& state) {
        game.Frame();
        const engine::Rect canvas = game.App().Root().WorldRect();
        for (const std::string& name : game.Screens().OpenNames()) {
            engine::Screen* screen = game.Screens().Find(name);
            if (screen == nullptr || !screen->GetNode().ActiveInHierarchy()) continue;
            for (const std::string& p : Problems(screen->GetNode(), canvas)) ADD_FAILURE() << state << ": " << p;
        }
        EXPECT_TRUE(game.Screenshot(std::string(GetParam().name) + "_" + state)) << state;
    }
};

TEST_P(LayoutTest, HubAndSummonScreensFitTheScreen) {
    server.SeedPlayers(120);
    Game game(save.Path(), server.Base(), {GetParam().width, GetParam().height, {}});
    ASSERT_TRUE(game.StartToHub());

    // The hub with every dot the player state can light.
    GameCore::AddPlayerItem(GameDatas::goldItemId, 123456);
    GameCore::ChangePlayerTalentPoint(12);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(1, enTaskStatus::Reach);
    PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(enShopType::RareShop, true);
    PlayerDatas::playerDungonsDatas.begin()->second.enableCount = 1;
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    game.Frames(2);
    Check(game, "hub");

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/SettingsButton"));
    ASSERT_TRUE(game.Tap("SetUpPanel/Window/SoundButton"));
    Check(game, "settings");
    ASSERT_TRUE(game.Tap("SetUpPanel/Window/CloseButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/WechatButton"));
    ASSERT_EQ(game.Top(), "SupportPanel");
    ASSERT_TRUE(game.Type("SupportPanel/Window/InputField", "0F3A6C9E12B45D78"));
    Check(game, "support");
    ASSERT_TRUE(game.Tap("SupportPanel/Window/CloseButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(game.Top(), "RankingPanel");
    Check(game, "ranking");
    ASSERT_TRUE(game.Tap("RankingPanel/BackButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/Nav/CallHeroButton"));
    ASSERT_EQ(game.Top(), "CallHeroPanel");
    Check(game, "summon");
    ASSERT_TRUE(game.Tap("CallHeroPanel/One/CallButton"));
    game.Frames(40);
    Check(game, "animation");
    ASSERT_TRUE(game.Tap("PreCallHeroAnimation/Bk"));
    ASSERT_EQ(game.Top(), "CallOneHeroSucessPanle");
    game.Frames(20);
    Check(game, "one");
    ASSERT_TRUE(game.Tap("CallOneHeroSucessPanle/Window/BackButton"));

    ASSERT_TRUE(game.Tap("CallHeroPanel/Ten/CallButton"));
    ASSERT_TRUE(game.Tap("PreCallHeroAnimation/Bk"));
    ASSERT_EQ(game.Top(), "CallTenHeroSucessPanle");
    Check(game, "ten");
    ASSERT_TRUE(game.Tap("CallTenHeroSucessPanle/Window/BackButton"));

    ASSERT_TRUE(game.Tap("CallHeroPanel/HelpButton"));
    ASSERT_EQ(game.Top(), "CallHeroHelpPanel");
    Check(game, "help");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(Size{"16x9", 1920, 1080}, Size{"21x9", 2520, 1080}, Size{"4x3", 1440, 1080}),
                         [](const auto& info) { return std::string("s") + info.param.name; });

}  // namespace
