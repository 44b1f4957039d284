// The storeroom's prop-use window held down as a player does: one use at the press, then after the
// waits 0.24, 0.22, 0.19, 0.15, 0.10, 0.04 s, then one a frame; a second press never leaves the first
// repetition running; a hold ends when the window closes, the storeroom is covered or closed, the stone
// runs out or the game loses focus, with the button still down. Also the hero-dungeon scroll's hero
// choice through the same window.
#include <gtest/gtest.h>

#include <SDL_events.h>
#include <SDL_keycode.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/hero/PropUseRepeater.h"
#include "screens/inventory/PreEquipDetail.h"
#include "screens/inventory/StoreroomPanel.h"
#include "support/ScreenScene.h"
#include "support/ShotsDir.h"

namespace {

constexpr int kLevelStone = 92;  // 完美强化石: every use raises the level
constexpr const char* kWindow = "StoreroomPanel/PropUsePanel/PropDisplayInterface/";

class StoreroomPropUseTest : public ::testing::Test {
public:  // the stop cases below drive the scene through the fixture
    void SetUp() override {
        scene = std::make_unique<fktest::ScreenScene>("fk_room_propuse_");
        app = &scene->App();
        room = scene->Stack().Get<StoreroomPanel>();
        ASSERT_NE(room, nullptr);
        GameCore::AddPlayerItem(GameDatas::goldItemId, 100000000);
    }
    std::shared_ptr<PlayerEquipmentData> NewPiece() {
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            if (GameDatas::FindEquipmentData(id) != nullptr) {
                return std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(id, 1));
            }
        }
        return nullptr;
    }
    int Owned(int itemId) {
        auto* s = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
        return s != nullptr && *s ? (*s)->itemCount() : 0;
    }
    void Give(int itemId, int count) { GameCore::AddPlayerItem(itemId, count); }
    // Opens the storeroom on the equipment tab, shows the piece and taps its level button.
    void OpenLevelWindowFor(const std::shared_ptr<PlayerEquipmentData>& piece, int selected = kLevelStone) {
        if (!scene->Stack().IsOpen(StoreroomPanel::kScreenName)) {
            scene->Stack().Push(StoreroomPanel::kScreenName, engine::ScreenArgs(0));
            scene->Frames(1);
        }
        if (room->Window()->Shown()) {
            ASSERT_TRUE(app->TapPath(std::string(kWindow) + "TopPart/CloseButton"));
        }
        ASSERT_TRUE(app->TapPath(scene->Shown("StoreroomPanel/Tabs/EquipButton") ? "StoreroomPanel/Tabs/EquipButton"
                                                                                : "StoreroomPanel/Tabs/BoldEquipButton"));
        for (PreStoreroomCell* c : room->Cells()) {
            if (c->pid == piece) {
                ASSERT_TRUE(app->Tap(c->GetNode()));
            }
        }
        ASSERT_NE(room->EquipDetail(), nullptr);
        ASSERT_TRUE(app->TapPath("StoreroomPanel/DetailInterface/PreEquipDetail/EquipQualityAndLevel/UpgradeButton"));
        ASSERT_TRUE(room->Window()->Shown());
        ASSERT_EQ(room->usedPropId, selected);
    }
    engine::Vec2 UseButtonPoint() { return app->ScreenPointOf(*app->FindPath(std::string(kWindow) + "PropArea/UseButton")); }
    // Holds the use button with the mouse and records the game time of every use until `uses` were
    // made or `maxFrames` ran; the button stays down.
    std::vector<double> HoldAndRecord(int uses, int maxFrames) {
        std::vector<double> times;
        int before = Owned(kLevelStone);
        app->PointerDownScreen(UseButtonPoint());
        for (int f = 0; f < maxFrames && static_cast<int>(times.size()) < uses; ++f) {
            app->RunFrame();
            const int now = Owned(kLevelStone);
            for (int k = now; k < before; ++k) times.push_back(engine::Time::time());
            before = now;
        }
        return times;
    }
    int UsesDuring(int frames) {
        const int before = Owned(kLevelStone);
        app->RunFrames(frames);
        return before - Owned(kLevelStone);
    }
    void Finger(Uint32 type, engine::Vec2 p, SDL_FingerID id) {
        const engine::Vec2 screen = app->ScreenSize();
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / screen.x;
        e.tfinger.y = p.y / screen.y;
        app->Input().Push(e);
        app->RunFrame();
    }
    std::string Quantity() {
        return app->FindPath(std::string(kWindow) + "PropNameAndImage/PropImage/BgImage/PropQuantity")
            ->GetComponent<engine::Text>()
            ->GetText();
    }

    std::unique_ptr<fktest::ScreenScene> scene;
    engine::App* app = nullptr;
    StoreroomPanel* room = nullptr;
};

TEST_F(StoreroomPropUseTest, HoldingUsesOnceAtThePressThenAfterTheGivenWaitsThenEveryFrame) {
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    Give(kLevelStone, 60);
    OpenLevelWindowFor(piece);
    const int level = piece->equipmentLevel();
    const std::vector<double> times = HoldAndRecord(12, 300);
    ASSERT_EQ(times.size(), 12u);
    const double frame = 1.0 / 60.0;
    const double waits[] = {0.24, 0.22, 0.19, 0.15, 0.10, 0.04, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i < 12; ++i) {
        const double gap = times[static_cast<std::size_t>(i)] - times[static_cast<std::size_t>(i - 1)];
        const double wait = waits[i - 1];
        if (wait > 0.0) {
            EXPECT_GE(gap, wait - 1e-6) << "use " << i + 1;
            EXPECT_LT(gap, wait + frame + 1e-6) << "use " << i + 1;
        } else {
            EXPECT_NEAR(gap, frame, 1e-6) << "use " << i + 1;
        }
    }
    app->PointerUpScreen(UseButtonPoint());
    app->RunFrame();
    EXPECT_EQ(UsesDuring(60), 0);
    EXPECT_FALSE(room->Window()->Repeating());
    EXPECT_EQ(Owned(kLevelStone), 60 - 12);
    EXPECT_EQ(piece->equipmentLevel(), level + 12);
    // Every round redrew the window and the view.
    EXPECT_EQ(Quantity(), "x48");
    EXPECT_NE(room->EquipDetail()->nameAndLevel->GetText().find("<b>+" + std::to_string(level + 12) + "</b>"),
              std::string::npos);
}

// A second finger presses the hold-to-use button while the mouse holds it, then lifts: the press
// stopped the first repetition, so nothing goes on using stones.
TEST_F(StoreroomPropUseTest, ASecondPressStopsTheRepetitionOfTheFirst) {
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    Give(kLevelStone, 200);
    OpenLevelWindowFor(piece);
    ASSERT_EQ(HoldAndRecord(2, 60).size(), 2u);
    const engine::Vec2 p = UseButtonPoint();
    Finger(SDL_FINGERDOWN, p, 7);
    app->RunFrames(5);
    Finger(SDL_FINGERUP, p, 7);
    EXPECT_EQ(UsesDuring(120), 0);
    EXPECT_FALSE(room->Window()->Repeating());
    app->PointerUpScreen(p);
    app->RunFrame();
    EXPECT_EQ(UsesDuring(60), 0);
}

// Each way a hold must end while the button is still down.
struct StopCase {
    const char* name;
    void (*stop)(StoreroomPropUseTest& t);
};

TEST_F(StoreroomPropUseTest, AHoldEndsWithTheButtonStillDown) {
    const StopCase cases[] = {
        {"the game loses focus", [](StoreroomPropUseTest& t) { t.app->SetApplicationFocus(false); }},
        {"the game regains focus", [](StoreroomPropUseTest& t) { t.app->SetApplicationFocus(true); }},
        {"another finger closes the window",
         [](StoreroomPropUseTest& t) {
             const engine::Vec2 p = t.app->ScreenPointOf(*t.app->FindPath(std::string(kWindow) + "TopPart/CloseButton"));
             t.Finger(SDL_FINGERDOWN, p, 3);
             t.Finger(SDL_FINGERUP, p, 3);
             EXPECT_FALSE(t.room->Window()->Shown());
         }},
        {"a full screen covers the storeroom",
         [](StoreroomPropUseTest& t) { t.scene->Stack().Push("StorePanel", engine::ScreenArgs(0)); }},
        {"the back key closes the storeroom", [](StoreroomPropUseTest& t) { t.app->PressKey(SDLK_ESCAPE); }},
    };
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Give(kLevelStone, 100);
        while (scene->Stack().Top() != nullptr && scene->Stack().Top() != room &&
               scene->Stack().IsOpen(StoreroomPanel::kScreenName)) {
            scene->Stack().Pop();
        }
        OpenLevelWindowFor(piece);
        ASSERT_EQ(HoldAndRecord(3, 120).size(), 3u);
        c.stop(*this);
        app->RunFrame();
        EXPECT_EQ(UsesDuring(90), 0);  // the mouse is still down
        EXPECT_FALSE(room->Window()->Repeating());
        app->PointerUpScreen(UseButtonPoint());
        app->RunFrame();
        app->SetApplicationFocus(true);
    }
}

TEST_F(StoreroomPropUseTest, AHoldEndsWhenTheStoneRunsOutAndTheWindowStaysOpenAndEmpty) {
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    Give(kLevelStone, 3);
    OpenLevelWindowFor(piece);
    ASSERT_TRUE(app->HoldPath(std::string(kWindow) + "PropArea/UseButton", 2.0f));
    EXPECT_EQ(Owned(kLevelStone), 0);
    EXPECT_TRUE(room->Window()->Shown());
    EXPECT_EQ(room->Window()->ListNode()->ChildCount(), 0u);
    EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropArea/UseButton"));
    EXPECT_FALSE(scene->Shown(std::string(kWindow) + "PropNameAndImage/PropName"));
    EXPECT_FALSE(room->Window()->Repeating());
    // Closing gives the view's buttons back.
    ASSERT_TRUE(app->TapPath(std::string(kWindow) + "TopPart/CloseButton"));
    EXPECT_FALSE(room->Window()->Shown());
    ASSERT_TRUE(app->TapPath("StoreroomPanel/DetailInterface/PreEquipDetail/EquipQualityAndLevel/UpgradeButton"));
    EXPECT_EQ(app->FindPath("PromptPanel/Holder/Text")->GetComponent<engine::Text>()->GetText(), "无装备强化石,装备无法升级！");
}

TEST_F(StoreroomPropUseTest, AHoldStopsAtTheTopLevelAndSpendsNothingMore) {
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    Give(kLevelStone, 50);
    piece->set_equipmentLevel(GameDatas::MaxEquipmentLevel - 2);
    OpenLevelWindowFor(piece);
    // Two levels to go: the hold spends what they cost, then stops at the top instead of repeating.
    ASSERT_TRUE(app->HoldPath(std::string(kWindow) + "PropArea/UseButton", 2.0f));
    EXPECT_EQ(piece->equipmentLevel(), GameDatas::MaxEquipmentLevel);
    EXPECT_FALSE(room->Window()->Repeating());
    const int left = Owned(kLevelStone);
    app->PointerDownScreen(UseButtonPoint());
    EXPECT_EQ(UsesDuring(60), 0);
    EXPECT_FALSE(room->Window()->Repeating());
    app->PointerUpScreen(UseButtonPoint());
    app->RunFrame();
    EXPECT_EQ(Owned(kLevelStone), left);
}

TEST_F(StoreroomPropUseTest, ScreenshotOfTheWindowOpen) {
    if (!fktest::ShotsDir()) GTEST_SKIP() << "FK_SHOTS_DIR not set";
    auto piece = NewPiece();
    ASSERT_TRUE(piece);
    Give(kLevelStone, 40);
    Give(91, 7);  // listed first, so selected first
    OpenLevelWindowFor(piece, 91);
    scene->Frames(120);
    EXPECT_TRUE(fktest::SaveShot(*app, "storeroom-propuse-level.png"));

    // The hero-dungeon scroll's hero choice.
    Give(110, 1);
    ASSERT_TRUE(app->TapPath(std::string(kWindow) + "TopPart/CloseButton"));
    ASSERT_TRUE(app->TapPath("StoreroomPanel/Tabs/PropButton"));
    ASSERT_TRUE(app->TapPath("StoreroomPanel/List/Content/Prop110"));
    ASSERT_TRUE(app->TapPath("StoreroomPanel/DetailInterface/PrePropDetail/SingleUseButton"));
    ASSERT_TRUE(room->Window()->Shown());
    scene->Frames(120);
    EXPECT_TRUE(fktest::SaveShot(*app, "storeroom-propuse-scroll.png"));
}

}  // namespace
