/*
 * Builds a headless game before each hero-screen test and takes it down afterwards, with short
 * helpers to stock the player, read labels and save screenshots. Tables and asset root are set
 * once per suite, while the clock, save, app, audio and panels are made anew for each test. SetUp
 * prepares the rules and the save first, then the app, then the panels on the app's root. The
 * helpers read through the pointers filled there, so they need a finished SetUp. The placeholder
 * art is static: the first test creates it and the later ones share it.
 */
#include "HeroScreenFixture.h"

#include <cstdlib>

#include "data/GameDatas.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/media/AnimationView.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "engine/widgets/Text.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/GameManager.h"
#include "shell/PreGameItem.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"
#include "support/HeadlessApp.h"
#include "support/ShotsDir.h"

namespace herotest {
namespace {

// The main hub is another screen of the game; where it is not part of this build a stand-in answers
// to its name so that "back to the hub" can be seen on the stack.
class HubStandIn : public engine::Screen {
public:
    static constexpr const char* kScreenName = "StartGamePanel";
    const char* ScreenName() const override { return kScreenName; }
};

}  // namespace

std::int64_t HeroScreenTest::clockMilliseconds = 0;
std::unique_ptr<engine::PlaceholderArt> HeroScreenTest::art;

void HeroScreenTest::SetUpTestSuite() {
    GameDatas::SetAssetsRoot(FK_ASSETS_DIR);
    GameDatas::LoadGameDatas();
    engine::Resources::SetRoot(FK_ASSETS_DIR);
}

void HeroScreenTest::TearDownTestSuite() { art.reset(); }

void HeroScreenTest::SetUp() {
    clockMilliseconds = 5000;
    // The lambda captures nothing and reads the static counter on each call, so a test moves the
    // rules' clock simply by changing clockMilliseconds.
    GameCore::SetMonotonicMillisecondsSource([] { return clockMilliseconds; });
    // Pairs 1 December 2026, 09:00:00 with the monotonic reading of 5000 set above, so each test
    // starts from the same moment.
    GameCore::SetServerTime(*DateTime::FromParts(2026, 12, 1, 9, 0, 0), clockMilliseconds);
    GameCore::Init();
    GameCore::SetServices(nullptr);
    // These hooks are static and outlive a test; clearing them keeps a callback from an earlier
    // test from being called here.
    PlayerDatas::onStartTimer = nullptr;
    PlayerDatas::onUploadPlayerData = nullptr;
    PlayerDatas::deviceIdentifier = [] { return std::string("screens-hero-test"); };
    PlayerDatas::playerSetData = PlayerSetData{};
    save = std::make_unique<fktest::TempPlayerStore>("fk_screens_hero_", 20261224);
    save->Open();
    // Records left in memory are dropped only once the new store is open, and the read that
    // follows then fills them from that store.
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
    PlayerDatas::currentGuide = enGuide::End;
    PlayerDatas::SaveGuide();
    PlayerDatas::set_playerLevel(60);
    Give(kGold, 1000000);

    app = std::make_unique<engine::App>(fktest::HeadlessConfig(1920, 1080));
    ASSERT_TRUE(app->Ok()) << app->Error();
    if (!art) {
        art = std::make_unique<engine::PlaceholderArt>();
        RegisterGameArt(*art);
        art->Install();
    }
    engine::RegisterMediaComponents();
    RegisterShellComponents();
    // The time scale is static too, so a value changed by an earlier test has to be put back.
    engine::Time::SetTimeScale(1.0f);
    manager = app->Root().CreateChild("GameManager")->AddComponent<GameManager>();
    sounds = std::make_unique<fktest::TempDir>("fk_screens_hero_sounds_");
    audio = std::make_unique<engine::Audio>(engine::AudioOptions{sounds->Path().string(), engine::AudioBackend::Silent, 8});
    soundController = SoundController::Create(app->Root(), audio.get());
    selectPanel = SelectPanel::Create(app->Root());
    promptPanel = PromptPanel::Create(app->Root());
    ASSERT_NE(selectPanel, nullptr);
    ASSERT_NE(promptPanel, nullptr);
    if (engine::ScreenRegistry::Find(HubStandIn::kScreenName) == nullptr ||
        engine::ScreenRegistry::Find(HubStandIn::kScreenName)->layout == "test") {
        engine::ScreenRegistry::Add(engine::ScreenType{HubStandIn::kScreenName, "test", [](engine::Node& root) -> engine::Screen* {
                                                           return root.GetComponent<HubStandIn>();
                                                       }});
        engine::Node* node = app->Root().CreateChild(HubStandIn::kScreenName);
        node->Stretch();
        auto* hub = node->AddComponent<HubStandIn>();
        if (engine::BindScreen(node, hub, "test") == hub) manager->Screens()->Adopt(*hub);
    }
    // Every sound loaded, so clicks can be counted.
    ASSERT_TRUE(app->RunUntil([this] { return soundController->IsLoadingDone(); }, 100));
}

void HeroScreenTest::TearDown() {
    // googletest calls TearDown even when SetUp was skipped or failed, so app may still be null
    // here.
    if (app) {
        // Nodes go first, with one more frame run, while the audio player still exists: the sound
        // controller was given a raw pointer to it, so audio must outlive the app.
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
    }
    app.reset();
    audio.reset();
    PreGameItem::openHeroPreview = nullptr;
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::playerSetData.reset();
    // The store goes last, after the static player records have been reset.
    save.reset();
}

// Returns null when the id does not yield a hero record, because the cast fails. Level and star
// are set before saving, so the stored hero has the final values.
std::shared_ptr<PlayerHeroData> HeroScreenTest::GiveHero(int heroId, int level, int star) {
    auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(heroId, 1));
    if (!hero) return nullptr;
    hero->set_heroLevel(level);
    hero->set_heroStar(star);
    PlayerDatas::SavePlayerHeroDatas();
    return hero;
}

std::shared_ptr<PlayerItemData> HeroScreenTest::Give(int itemId, int count) { return GameCore::AddPlayerItem(itemId, count); }

// Counts ordinary stacks only; an item without a stack there counts as 0.
int HeroScreenTest::Owned(int itemId) const {
    const auto* stack = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    return stack != nullptr && *stack ? (*stack)->itemCount() : 0;
}

int HeroScreenTest::Gold() const { return GameCore::GetPlayerGold(); }

engine::ScreenStack& HeroScreenTest::Stack() const { return *manager->Screens(); }

std::vector<std::string> HeroScreenTest::OpenNames() const { return manager->Screens()->OpenNames(); }

// A missing node or label gives a marker holding the path instead of an empty string, so a failed
// comparison names the path that was wrong.
std::string HeroScreenTest::TextAt(const std::string& path) const {
    engine::Node* n = app->FindPath(path);
    if (n == nullptr) return "<missing " + path + ">";
    auto* t = n->GetComponent<engine::Text>();
    return t != nullptr ? t->GetText() : "<no text " + path + ">";
}

bool HeroScreenTest::Shown(const std::string& path) const {
    engine::Node* n = app->FindPath(path);
    return n != nullptr && n->ActiveInHierarchy();
}

std::string HeroScreenTest::LastPrompt() const { return promptPanel->promptText->GetText(); }

// The audio player is new for each test, so the count starts at zero; tests compare it before and
// after a tap.
int HeroScreenTest::Clicks() const { return audio->EffectPlayCount("Audio/Sounds/Cj001"); }

void HeroScreenTest::ShootAllSizes(const std::string& name) {
    const auto dir = fktest::ShotsDir();
    if (!dir) return;
    const int sizes[3][2] = {{1920, 1080}, {2520, 1080}, {1440, 1080}};
    const char* labels[3] = {"16x9", "21x9", "4x3"};
    for (int i = 0; i < 3; ++i) {
        app->SetScreenSize(sizes[i][0], sizes[i][1]);
        // Two frames let the layout settle at the new size before the picture is taken. The name
        // "01_hero_list" gives 01_hero_list_16x9.png first.
        app->RunFrames(2);
        app->SaveScreenshot((*dir / (name + "_" + labels[i] + ".png")).string());
    }
    // Back to the size SetUp chose, so the steps after a screenshot run on the usual layout.
    app->SetScreenSize(1920, 1080);
    app->RunFrames(2);
}

}  // namespace herotest
