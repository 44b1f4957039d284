// The talent tree as a player uses it: locked, open and full cells, the upgrade with and without enough
// points, the last level leading to the full-level panel, and the texts of each level.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/progress/SanctuaryPanel.h"
#include "support/ScreenScene.h"

namespace {

// Exercises the talent tree and the panels its cells open, using the real talent table on a new
// save. Tests pick talents by whether they have prerequisites, give points through GameCore, call
// ReFreshPanel so the tree sees them, and then tap a cell. The tap leads to TalentUnlockingPanel
// for a locked talent, TalentAddPanel for an open one and TalentMaxPanel for a full one. The
// effect texts are tested separately on a talent built by hand.
class SanctuaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_sanctuary_");
        sanctuary = scene->Stack().Get<SanctuaryPanel>();
        ASSERT_NE(sanctuary, nullptr);
        sanctuary->ShowPanle();
        scene->Frames(1);
    }
    // A talent with no prerequisite and one with a prerequisite.
    const TalentData* Root() {
        // Takes the first match in table order, so no talent id is fixed here. The pointer refers
        // to the table's own entry, and null means that no talent qualifies.
        for (const auto& [id, t] : GameDatas::talentDatas) {
            if (t.preTalentIds.empty()) return &t;
        }
        return nullptr;
    }
    const TalentData* Dependent() {
        for (const auto& [id, t] : GameDatas::talentDatas) {
            if (!t.preTalentIds.empty()) return &t;
        }
        return nullptr;
    }
    // Cell nodes carry the talent id in their name, so id 2 is found under "Talent2".
    std::string Cell(const TalentData& t) { return "SanctuaryPanel/Tree/Talent" + std::to_string(t.talentId); }
    std::string Prompt() { return scene->App().FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(); }
    // A cell's state is told by its background picture, so the tests compare the picture's path to
    // tell locked, open and full apart.
    std::string Background(const TalentData& t) {
        return scene->App().FindPath(Cell(t) + "/BgImage")->GetComponent<engine::Image>()->PicturePath();
    }

    std::unique_ptr<fktest::ScreenScene> scene;
    SanctuaryPanel* sanctuary = nullptr;
};

TEST_F(SanctuaryTest, RootsAreOpenAndTalentsBehindAPrerequisiteAreLockedAndGrey) {
    const TalentData* root = Root();
    const TalentData* dependent = Dependent();
    ASSERT_TRUE(root && dependent);
    EXPECT_EQ(Background(*root), "SanctuaryPanel/TalentIcon/已解锁");
    EXPECT_EQ(Background(*dependent), "SanctuaryPanel/TalentIcon/未解锁");
    EXPECT_TRUE(scene->App().FindPath(Cell(*dependent) + "/BgImage/TalentImage")->GetComponent<engine::Image>()->grey);
    EXPECT_EQ(sanctuary->preTalentItems.size(), GameDatas::talentDatas.size());

    ASSERT_TRUE(scene->App().TapPath(Cell(*dependent)));
    auto* locked = scene->Stack().Find<TalentUnlockingPanel>();
    ASSERT_TRUE(locked != nullptr && locked->IsShowing());
    // A locked talent is described by its first level, the one it would gain, not by the player's
    // present level of zero.
    EXPECT_EQ(locked->talentnameTip->GetText(), TalentTexts::Name(*dependent) + "LV 1");
    EXPECT_EQ(locked->talentRemark->GetText(), TalentTexts::Effect(*dependent, 1));
}

TEST_F(SanctuaryTest, TooFewPointsSayWhatIsMissingAndChangeNothing) {
    const TalentData* root = Root();
    // One point short of the cost, the closest case that must still be refused. The final check
    // expects exactly this amount, so it also relies on a new save starting with no points.
    GameCore::ChangePlayerTalentPoint(GameDatas::UpgradeNeedTalentPointCount - 1);
    sanctuary->ReFreshPanel();
    ASSERT_TRUE(scene->App().TapPath(Cell(*root)));
    auto* add = scene->Stack().Find<TalentAddPanel>();
    ASSERT_TRUE(add != nullptr && add->IsShowing());
    EXPECT_EQ(add->needTalentText->GetText(), "10");
    // At level zero the current effect is still written out, as a gain of 0%, not left blank.
    EXPECT_EQ(add->talentRemarkText1->GetText(), TalentTexts::Target(*root) + TalentTexts::Name(*root) + "+ 0%");
    ASSERT_TRUE(scene->App().TapPath("TalentAddPanel/Window/TalentAddButton"));
    EXPECT_EQ(Prompt(), "天赋点不足!");
    // Level and points are both checked, because a refusal must neither raise the talent nor take
    // the points.
    EXPECT_EQ(TalentTexts::PlayerLevel(*root), 0);
    EXPECT_EQ(GameCore::GetPlayerTalentPoint(), GameDatas::UpgradeNeedTalentPointCount - 1);
}

TEST_F(SanctuaryTest, UpgradingToTheTopClosesTheUpgradeAndShowsTheFullLevelPanel) {
    const TalentData* root = Root();
    // Each level costs the same, so this pays for every level with nothing left over: at a cost of
    // 10, five levels need 50. The zero checked at the end depends on it.
    GameCore::ChangePlayerTalentPoint(GameDatas::UpgradeNeedTalentPointCount * root->maxLevel);
    sanctuary->ReFreshPanel();
    ASSERT_TRUE(scene->App().TapPath(Cell(*root)));
    auto* add = scene->Stack().Find<TalentAddPanel>();
    for (int level = 1; level <= root->maxLevel; ++level) {
        ASSERT_TRUE(add->IsShowing()) << level;
        // Read before the tap, this text names the level about to be gained: "LV 1" while the
        // player is still at level 0.
        EXPECT_EQ(add->talentLevelText2->GetText(), "LV " + std::to_string(level));
        ASSERT_TRUE(scene->App().TapPath("TalentAddPanel/Window/TalentAddButton"));
        EXPECT_EQ(Prompt(), "天赋添加成功!");
        EXPECT_EQ(TalentTexts::PlayerLevel(*root), level);
        // The test does not refresh the tree inside this loop, so the upgrade itself must bring
        // the cell's number up to date.
        EXPECT_EQ(scene->App().FindPath(Cell(*root) + "/Levels/TalentCurrentGradeText")->GetComponent<engine::Text>()->GetText(),
                  std::to_string(level));
    }
    // The upgrade panel stays open from level to level and closes only when the last one is
    // reached.
    EXPECT_FALSE(add->IsShowing());
    auto* full = scene->Stack().Find<TalentMaxPanel>();
    ASSERT_TRUE(full != nullptr && full->IsShowing());
    EXPECT_EQ(full->talentnameTip->GetText(), TalentTexts::Name(*root) + "LV " + std::to_string(root->maxLevel));
    EXPECT_EQ(Background(*root), "SanctuaryPanel/TalentIcon/已满级");
    EXPECT_EQ(sanctuary->talentNumber->GetText(), "0");
    // A full talent opens the full-level panel again.
    ASSERT_TRUE(scene->App().TapPath("TalentMaxPanel/Window/ExistButton"));
    ASSERT_TRUE(scene->App().TapPath(Cell(*root)));
    EXPECT_TRUE(full->IsShowing());
}

TEST(TalentEffectText, TargetNameAndTheGainInPercent) {
    TalentData t;
    t.talentType = enTalentType::Control;
    t.talentGainType = enTalentGainType::EnemyBuff;
    // Gains are stored as fractions by level. 0.05 is written as 5% with no decimals, while 0.125
    // keeps its half as 12.5%.
    t.talentGainValues.insert(1, 0.05f);
    t.talentGainValues.insert(2, 0.125f);
    EXPECT_EQ(TalentTexts::Effect(t, 1), "全体上阵boss敌方buff减成+ 5%");
    EXPECT_EQ(TalentTexts::Effect(t, 2), "全体上阵boss敌方buff减成+ 12.5%");
    // The talent type selects who is affected and the gain type selects what improves, so changing
    // the two replaces both parts of the text while the percentage stays.
    t.talentType = enTalentType::LongDefense;
    t.talentGainType = enTalentGainType::Blood;
    EXPECT_EQ(TalentTexts::Effect(t, 1), "上阵远程战神生命力+ 5%");
    t.talentType = enTalentType::Cure;
    EXPECT_EQ(TalentTexts::Target(t), "全体上阵战神");
}

TEST_F(SanctuaryTest, Screenshot) {
    const char* dir = std::getenv("FK_SCREENSHOT_DIR");
    if (dir == nullptr) GTEST_SKIP() << "set FK_SCREENSHOT_DIR to save the screenshots";
    // Half the roots learned to the top, some points left.
    int n = 0;
    for (const auto& [id, t] : GameDatas::talentDatas) {
        // The counter moves only for roots, because the prerequisite test comes first and ends the
        // condition early. Roots 0, 2, 4 and so on are learned; swapping the two tests would count
        // dependents too.
        if (!t.preTalentIds.empty() || (n++ % 2) != 0) continue;
        // Gives exactly the points the following upgrades use, so the 35 added after the loop are
        // what remains on show.
        GameCore::ChangePlayerTalentPoint(GameDatas::UpgradeNeedTalentPointCount * t.maxLevel);
        for (int l = 0; l < t.maxLevel; ++l) GameCore::UpgradeTalent(id);
    }
    GameCore::ChangePlayerTalentPoint(35);
    // The points and upgrades went through GameCore directly, so the panel has to be refreshed
    // before the picture.
    sanctuary->ReFreshPanel();
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/talents-16x9.png"));
    scene->App().SetScreenSize(1440, 1080);
    scene->Frames(2);
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/talents-4x3.png"));
    scene->App().SetScreenSize(2520, 1080);
    scene->Frames(2);
    ASSERT_TRUE(scene->App().TapPath(Cell(*Root()) == "" ? "" : "SanctuaryPanel/Tree/Talent2"));
    ASSERT_TRUE(scene->App().SaveScreenshot(std::string(dir) + "/talent-panel-21x9.png"));
}

}  // namespace
