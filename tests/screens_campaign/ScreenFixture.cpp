/*
 * Builds and tears down the scene that the campaign screen tests run in. A single headless app and
 * its placeholder art are made on first use and shared by the whole program, while the player
 * save, game manager, audio and panels are rebuilt around each test. SetUp works from the bottom
 * up: tables, clock and player state first, then the scene nodes that read them, then a wait until
 * sounds are loaded. TearDown empties the scene but leaves the app running, so a test must undo
 * any change it makes to the app itself.
 */
#include "ScreenFixture.h"

#include "data/GameDatas.h"
#include "engine/Canvas.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/media/AnimationView.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "engine/widgets/Text.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/PromptPanel.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"
#include "shell/StartUp.h"

namespace campaigntest {

namespace {

std::unique_ptr<engine::App> sharedApp;
std::unique_ptr<engine::PlaceholderArt> sharedArt;

class SharedEnvironment : public ::testing::Environment {
public:
    // Runs once after the last test. The font cache and the art are released while the app still
    // exists, and the app goes before static destruction begins.
    void TearDown() override {
        engine::Fonts::ClearCache();
        sharedArt.reset();
        sharedApp.reset();
        GameDatas::ClearGameDatas();
    }
};
// The initializer runs before main, which registers the environment in time for RUN_ALL_TESTS.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new SharedEnvironment);

}  // namespace

engine::App& SharedApp() {
    // The first caller pays for the setup and later calls return the same app. Code that resizes
    // it or changes its state therefore affects the tests that follow.
    if (!sharedApp) {
        engine::AppConfig config;
        config.headless = true;
        config.width = 1920;
        config.height = 1080;
        sharedApp = std::make_unique<engine::App>(config);
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        sharedArt = std::make_unique<engine::PlaceholderArt>();
        RegisterGameArt(*sharedArt);
        sharedArt->Install();
        engine::RegisterMediaComponents();
        RegisterShellComponents();
    }
    return *sharedApp;
}

void ScreenTest::SetUp() {
    // The tables stay loaded between tests, so the load is skipped once levelDatas has entries.
    if (GameDatas::levelDatas.empty()) {
        const auto error = GameDatas::TryLoadGameDatas();
        ASSERT_FALSE(error.has_value()) << error->what();
    }
    // The millisecond source returns a constant 1000, and the server time is set with that same
    // 1000, so this clock does not advance while a test runs.
    GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
    GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
    GameCore::Init();
    GameCore::SetServices(nullptr);
    PlayerDatas::onStartTimer = nullptr;
    PlayerDatas::onUploadPlayerData = nullptr;
    PlayerDatas::deviceIdentifier = [] { return std::string("screens-campaign-test"); };
    PlayerDatas::playerSetData = PlayerSetData{};
    // The temporary store is opened before the reset and the read, so both work on the test's own
    // save.
    save.Open();
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
    PlayerDatas::currentGuide = enGuide::End;
    // A brand-new save holds no hero: each test adds what it needs.
    PlayerDatas::playerHeroDataList.clear();
    PlayerDatas::SavePlayerHeroDatas();

    app = &SharedApp();
    ASSERT_TRUE(app->Ok()) << app->Error();
    app->SetScreenSize(1920, 1080);
    engine::Time::SetTimeScale(1.0f);
    engine::Node* managerNode = app->Root().CreateChild("GameManager");
    manager = managerNode->AddComponent<GameManager>();
    audio = std::make_unique<engine::Audio>(engine::AudioOptions{sounds.Path().string(), engine::AudioBackend::Silent, 8});
    SoundController* soundController = SoundController::Create(app->Root(), audio.get());
    CreateCommonPanels(app->Root(), nullptr);
    ASSERT_NE(manager->Screens(), nullptr);
    // Gives the sounds at most 100 frames to finish loading; a test body does not start if they
    // are still pending.
    ASSERT_TRUE(app->RunUntil([soundController] { return soundController->IsLoadingDone(); }, 100));
}

void ScreenTest::TearDown() {
    // GoogleTest calls TearDown even when an assertion in SetUp failed, so app can still be null
    // here, for example after a table load error.
    if (app != nullptr) {
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
    }
    engine::Time::SetTimeScale(1.0f);
    GameCore::SetServices(nullptr);
    PlayerDatas::ResetPlayerDatas();
    save.Close();
}

std::string ScreenTest::Top() const {
    const engine::Screen* top = Stack().Top();
    return top != nullptr ? top->ScreenName() : "";
}

std::vector<std::shared_ptr<PlayerHeroData>> ScreenTest::AddHeroes(int count) {
    std::vector<std::shared_ptr<PlayerHeroData>> added;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        // The count is checked before the item type, so a count of 0 adds nothing. If the table
        // holds fewer heroes than asked for, the result is shorter than count.
        if (static_cast<int>(added.size()) >= count) break;
        if (item->itemType != enItemType::Hero) continue;
        auto hero = std::make_shared<PlayerHeroData>(id, PlayerDatas::GetNewBagPosnr());
        PlayerDatas::playerHeroDataList.push_back(hero);
        added.push_back(hero);
    }
    PlayerDatas::SavePlayerHeroDatas();
    return added;
}

void ScreenTest::PassLevels(int count, int stars, float minTime) {
    // Replaces records that already exist, so a test can call this first and then overwrite single
    // levels. The change is made in memory and is not saved here.
    for (int id = 1; id <= count; ++id) PlayerDatas::playerLevelDatas.insert_or_assign(id, PlayerLevelData(id, stars, minTime));
}

AncientBattlePanel* ScreenTest::OpenCampaign(int back) {
    Stack().Push(AncientBattlePanel::kScreenName, engine::ScreenArgs(back));
    Frames(2);
    return Stack().Find<AncientBattlePanel>();
}

ArrayingHeroPanel* ScreenTest::OpenFormation(int levelId, int comeIn) {
    const LevelData* level = GameDatas::levelDatas.find(levelId);
    Stack().Push(ArrayingHeroPanel::kScreenName, engine::ScreenArgs(comeIn, level));
    Frames(2);
    return Stack().Find<ArrayingHeroPanel>();
}

// A missing node gives false instead of a crash, so ASSERT_TRUE around a tap also reports a wrong
// path.
bool ScreenTest::Tap(const engine::Node* node) { return node != nullptr && app->Tap(*node); }

bool ScreenTest::TapPath(const std::string& pathBelowScreen, const engine::Screen& screen) {
    return Tap(screen.GetNode().Find(pathBelowScreen));
}

void ScreenTest::Drag(engine::Vec2 from, engine::Vec2 to, int steps) {
    app->DragScreen(from, to, steps);
    app->RunFrame();
}

// Example: at a scale factor of 0.5, 230 layout units become 115 pixels.
float ScreenTest::Pixels(float units) const { return units * app->GetCanvas().ScaleFactor(); }

std::string ScreenTest::TextOf(const engine::Node* node) const {
    const auto* text = node != nullptr ? node->GetComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->GetText() : std::string("<none>");
}

int ScreenTest::Sounds(enSoundType sound) const { return audio->EffectPlayCount(SoundController::SoundPath(sound)); }

std::string ScreenTest::PromptText() const {
    const auto* prompt = Stack().Find<PromptPanel>();
    return prompt != nullptr && prompt->promptText != nullptr ? prompt->promptText->GetText() : std::string();
}

}  // namespace campaigntest
