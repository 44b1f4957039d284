// Pictures of the panels as a player sees them, saved under the test's build folder
// (screenshots/*.png) for a look by eye. They check only that each picture was made.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PanelFixture.h"
#include "data/GameDatas.h"
#include "engine/Resources.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Shape.h"
#include "engine/widgets/Text.h"
#include "shell/PreGameItem.h"

namespace {

class PanelScreenshotTest : public panelstest::PanelTest {
protected:
    // The generated pictures must be there before the panels load theirs; made once for all the pictures.
    static void SetUpTestSuite() {
        art = new engine::PlaceholderArt();
        RegisterGameArt(*art);
        art->Install();
        engine::Resources::ClearCache();
    }
    static void TearDownTestSuite() {
        // The art may have started the font library; the texts' fonts must go before it stops it.
        engine::Fonts::ClearCache();
        delete art;
        art = nullptr;
        engine::Resources::ClearCache();
    }
    void SetUp() override {
        PanelTest::SetUp();
        std::filesystem::create_directories("screenshots");
        app->SetScreenSize(1280, 720);
        // Something of a screen behind the panels.
        engine::Node* screen = app->Root().CreateChild("Screen", 1);
        screen->Stretch();
        auto* sky = screen->AddComponent<engine::Shape>();
        sky->kind = engine::Shape::Kind::Rect;
        sky->gradient = true;
        sky->color = engine::Color::FromBytes(0x2A, 0x4E, 0x7A);
        sky->bottomColor = engine::Color::FromBytes(0x0C, 0x16, 0x26);
    }
    void TearDown() override {
        GameDatas::ClearGameDatas();
        PanelTest::TearDown();
    }
    void Save(const std::string& name) {
        Frames(2);
        const std::string file = "screenshots/" + name + ".png";
        ASSERT_TRUE(app->SaveScreenshot(file));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }
    static engine::PlaceholderArt* art;
};

engine::PlaceholderArt* PanelScreenshotTest::art = nullptr;

// One test for all the pictures: the generated art is made once per program.
TEST_F(PanelScreenshotTest, EveryPanelAsThePlayerSeesIt) {
    panels.selectPanel->ShowPanel("确认消耗30个战神碎片用以合成白骑士·艾琳？", "取  消", "确  定", nullptr, false);
    Save("select_two_buttons");
    panels.selectPanel->ShowPanel(std::string(GameDatas::NoRewardVedioAd), "确  定", nullptr, true);
    Save("select_one_button");
    panels.selectPanel->OnBkButtonClick();

    panels.promptPanel->ShowPanel("金币不足！", true);
    Frames(30);
    Save("prompt_error");
    panels.promptPanel->ShowPanel("成功提升英雄等级！新的战技位置已经解锁", false);
    Frames(50);
    Save("prompt_normal");
    Frames(120);

    panels.privacyPolicyPanel->ShowPanel([] {});
    Save("privacy");
    panels.privacyPolicyPanel->OnButtonClick(0);
    Save("privacy_refused");
    panels.selectPanel->OnSelectButtonClick(1);  // 我再想想: the consent panel again
    panels.privacyPolicyPanel->Owner()->SetActive(false);

    panels.waitPanel->ShowPanel();
    Frames(40);
    Save("wait");
    panels.waitPanel->HidePanel();
}

TEST_F(PanelScreenshotTest, ItemCellsInARow) {
    GameDatas::ClearGameDatas();
    const struct {
        int id;
        const char* name;
        enItemQuality quality;
        enItemType type;
        int count;
    } items[] = {
        {63, "金币", enItemQuality::N, enItemType::Gold, 1200},
        {72, "初级经验药水", enItemQuality::R, enItemType::ExpPotion, 5},
        {69, "星辉石", enItemQuality::SR, enItemType::UpgradeHeroStar, 3},
        {125, "白骑士·艾琳", enItemQuality::SSR, enItemType::Hero, 1},
        {88, "神话升星石", enItemQuality::SP, enItemType::UpgradeEquipmentStar, 2},
        {36, "霜魂战甲", enItemQuality::LG, enItemType::Equipment, 1},
    };
    engine::Node* row = app->Root().CreateChild("Rewards");
    row->SetSizeDelta({1300, 260});
    float x = -540.0f;
    for (const auto& it : items) {
        auto data = std::make_unique<ItemData>();
        data->itemId = it.id;
        data->itemName = it.name;
        data->itemQuality = it.quality;
        data->itemType = it.type;
        GameDatas::gameItemDatas.insert(it.id, std::move(data));
        const GameColor c = *GameDatas::qualityColors.find(it.quality);
        art->RegisterIcon("ItemImages/" + std::to_string(it.id), std::string(it.name).substr(0, 3),
                          engine::Color::FromBytes(c.r, c.g, c.b));
        PreGameItem* cell = PreGameItem::Create(*row);
        ASSERT_NE(cell, nullptr);
        cell->GetNode().SetAnchoredPosition({x, 0.0f});
        cell->SetDatas(it.id, it.count);
        x += 216.0f;
    }
    Save("item_cells");
}

}  // namespace
