// The battle opened as a screen on the game's screen stack: started by name with the battle to fight,
// the result screen on top of it, and back to where the battle kind leads when it is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudFixture.h"
#include "engine/Screen.h"
#include "screens/battle/BattleScreen.h"

namespace {

using hud::HudTest;

// A stand-in for the campaign screen the battle goes back to.
class CampaignStandIn : public engine::Screen {
public:
    static constexpr const char* kScreenName = "AncientBattlePanel";
    const char* ScreenName() const override { return kScreenName; }
    void OnEnter(const engine::ScreenArgs& args) override { backs.push_back(args.back); }
    std::vector<int> backs;
};

class BattleScreenTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        stack = app->Root().AddComponent<engine::ScreenStack>();
    }
    void TearDown() override {
        app->Root().RemoveComponent(stack);
        HudTest::TearDown();
    }
    engine::ScreenStack* stack = nullptr;
};

TEST_F(BattleScreenTest, ABattleOpenedByNameEndsOnTheStackAndGoesBackToTheCampaign) {
    engine::Node* node = app->Root().CreateChild("AncientBattlePanel");
    node->Stretch();
    auto* campaign = node->AddComponent<CampaignStandIn>();
    ASSERT_EQ(engine::BindScreen(node, campaign, "test"), campaign);
    stack->Adopt(*campaign);
    // Registered for the lookup the battle makes when it is left.
    engine::ScreenRegistry::Add(engine::ScreenType{CampaignStandIn::kScreenName, "unused", [](engine::Node& root) -> engine::Screen* {
                                                       return root.GetComponent<CampaignStandIn>();
                                                   }});
    stack->Push(CampaignStandIn::kScreenName);
    PlaceHero(hud::kHeroA, 0);

    stack->Push(BattleScreen::kScreenName, engine::ScreenArgs(0, BattleStart{enBattleType::GameLevel, hud::kQuickLevel}));
    auto* battle = stack->Find<BattleScreen>();
    ASSERT_NE(battle, nullptr);
    ASSERT_NE(battle->Field(), nullptr);
    ASSERT_NE(battle->Hud(), nullptr);
    EXPECT_FALSE(campaign->GetNode().ActiveSelf());  // the battle covers it
    EXPECT_TRUE(battle->Field()->IsRunning());

    ASSERT_TRUE(app->RunUntil([&] { return battle->Field()->IsOver(); }, 60 * 60));
    app->RunFrames(2);
    EXPECT_EQ(stack->OpenNames(), (std::vector<std::string>{"AncientBattlePanel", "BattleScreen", "GameOverPanel"}));
    ASSERT_TRUE(app->RunUntil([&] { return !battle->Hud()->Result()->InLevelUpMoment(); }, 200));

    ASSERT_TRUE(app->TapPath("BattleScreen/BattlePanel/BattleHud/GameOverPanel/ResultPanel"));
    if (stack->IsOpen("GameOverPanel")) {  // a new best time shows its panel first
        ASSERT_TRUE(app->TapPath("BattleScreen/BattlePanel/BattleHud/GameOverPanel/NewRecordPanel"));
    }
    app->RunFrame();
    EXPECT_EQ(stack->OpenNames(), std::vector<std::string>{"AncientBattlePanel"});
    EXPECT_TRUE(campaign->GetNode().ActiveSelf());
    EXPECT_EQ(campaign->backs, (std::vector<int>{0, 0}));
    EXPECT_FALSE(battle->Field()->IsRunning());
}

TEST_F(BattleScreenTest, OpenedWithoutABattleItClosesAgain) {
    stack->Push(BattleScreen::kScreenName);
    EXPECT_TRUE(stack->OpenNames().empty());
}

}  // namespace
