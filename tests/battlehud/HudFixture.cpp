/*
 * Builds and takes apart the world each HUD test runs in. SetUp fills the static game tables,
 * fixes the game clock, opens a temporary save, resets the player and then hangs a battle field
 * with its HUD under the root of the shared app; TearDown removes the nodes before it clears the
 * data under them. The window and the placeholder art outlive single tests, so they sit in
 * file-level pointers and are made on first use. The HUD's outgoing calls land in vectors of the
 * fixture, and the helpers drive frames, taps and lookups by node path.
 */
#include "HudFixture.h"

#include <unistd.h>

#include "data/CommonFunctions.h"
#include "engine/Resources.h"
#include "shell/GameArt.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "support/GameDataBuilders.h"

namespace hud {

namespace {

void Item(int id, enItemType type, const std::string& name, enItemQuality quality) {
    fktest::AddItem({.id = id, .type = type, .name = name, .quality = quality});
}

// Growth and critical chance are zero, so level and luck do not move the numbers: 200 attack
// stands against the weak enemy's 150 blood, and 1000 blood against the strong enemy's 5000
// attack.
void Hero(int id, const std::string& name, enBattleUnitType type, float distance) {
    fktest::AddHero({.id = id, .name = name, .quality = enItemQuality::SR, .wuShenJiId = kGodSkill, .attack = 200,
                     .maxBlood = 1000, .attackGrow = 0.0f, .bloodGrow = 0.0f, .criticalProb = 0.0f,
                     .criticalDamage = 1.0f, .attackSpeed = 1.0f, .moveSpeed = 200.0f, .unitType = type,
                     .attackDistance = distance});
}

void Enemy(int id, int attack, int blood) {
    fktest::AddEnemy({.id = id, .name = "敌人" + std::to_string(id), .attack = attack, .maxBlood = blood,
                      .criticalDamage = 1.0f, .attackSpeed = 1.0f, .moveSpeed = 200.0f, .attackDistance = 60.0f});
}

// With enemies at 0 no wave is added and enemyId goes unused, which is how the empty level is
// made. Otherwise there is a single wave with the given number of enemies. An id used twice
// replaces the earlier level.
void Level(int id, int enemyId, int enemies) {
    LevelData level;
    level.levelId = id;
    level.levelChapter = 1;
    level.starOrderList = {0.3f, 0.6f, 1.0f};
    if (enemies > 0) {
        auto w = std::make_unique<OrdinaryEnemyData>(enBattleType::GameLevel);
        w->enemyId = enemyId;
        w->enemyLevel = 1;
        w->delayTime = 0.0f;
        w->createSpaceTime = 1.0f;
        w->createEnemyCount = enemies;
        w->createCount = 1;
        level.enemyDataList.push_back(std::move(w));
    }
    // One drop list for each star count from 0 to 3, with amounts that differ so a test can tell
    // which list was paid: g = 2 gives 300 gold and 3 gems.
    for (int g = 0; g <= 3; ++g) {
        LevelDropData gold;
        gold.droppedItemId = kGold;
        gold.set_droppedItemNum(100 * (g + 1));
        LevelDropData gem;
        gem.droppedItemId = kGem;
        gem.set_droppedItemNum(g + 1);
        level.levelDropDatas.insert_or_assign(g, std::vector<LevelDropData>{gold, gem});
    }
    GameDatas::levelDatas.insert_or_assign(id, std::move(level));
}

// Starts from cleared tables, because they are static and would otherwise carry entries over from
// other tests.
void FillTables() {
    GameDatas::ClearGameDatas();
    Item(kGold, enItemType::Gold, "金币", enItemQuality::N);
    Item(kGem, enItemType::Item, "钻石", enItemQuality::SSR);
    GameDatas::goldItemId = kGold;
    Hero(kHeroA, "雪狼骑士", enBattleUnitType::Melee, 60.0f);
    Hero(kHeroB, "冰霜射手", enBattleUnitType::Long, 420.0f);
    SkillData s;
    s.id = kGodSkill;
    s.skillName = "寒霜新星";
    // The cool-down test counts its frames by this value: 5 seconds are 300 frames at normal
    // speed.
    s.cd = 5.0f;
    s.skillType = enSkillType::WuShenJi;
    s.resultType = enSkillResultType::Damage;
    s.targetType = enSkillTargetType::MinBloodEnemy;
    s.rangeType = enSkillRangeType::TargetCircularEnemy;
    s.rangeValue = 200.0f;
    s.valueGetType = enSkillValueGetType::SelfAttack;
    s.skillValue = 1.0f;
    s.skillSpaceTime = -1.0f;
    s.duration = -1.0f;
    GameDatas::skillDatas.insert_or_assign(kGodSkill, s);
    Enemy(kWeakEnemy, 10, 150);
    Enemy(kStrongEnemy, 5000, 100000);
    Level(kEmptyLevel, 0, 0);
    Level(kQuickLevel, kWeakEnemy, 1);
    Level(kLostLevel, kStrongEnemy, 1);
    DungeonsData d;
    d.id = kGoldDungeon;
    d.name = "金币副本";
    d.dungeonsType = enDungeonsType::GoldDungeons;
    DungeonsDropData gold;
    gold.droppedItemId = kGold;
    gold.set_droppedItemNum(7);
    gold.droppedRate = 1.0f;
    d.dungeonsDropDataList.push_back(gold);
    GameDatas::dungenonsDatas.insert(kGoldDungeon, std::move(d));
    GameDatas::playerLevelExpDatas.insert(1, 20);
    GameDatas::playerLevelExpDatas.insert(2, 50);
    GameDatas::playerLevelExpDatas.insert(3, 90);
    GameDatas::towerDatas.insert(1, TowerData{1, enTowerUnlockType::Gold, 0});
}

std::unique_ptr<engine::App> sharedApp;
std::unique_ptr<engine::PlaceholderArt> sharedArt;
// Kept apart from sharedArt, so that the installation can be marked as lost while the provider and
// its cached pictures live on.
bool sharedArtInstalled = false;

// Takes the shared window down after the last test, the provider first.
class SharedEnvironment : public ::testing::Environment {
public:
    // Runs inside the test run, before static destruction. Resetting an empty pointer does
    // nothing, so this also holds when no test asked for the window.
    void TearDown() override {
        sharedArt.reset();
        sharedApp.reset();
    }
};
// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new SharedEnvironment);

}  // namespace

engine::App& SharedApp() {
    if (!sharedApp) {
        engine::AppConfig config;
        config.headless = true;
        config.width = 960;
        config.height = 540;
        sharedApp = std::make_unique<engine::App>(config);
    }
    return *sharedApp;
}

// The resource root is checked on each call, since other code may have moved it. The provider is
// created once, and installed only while the flag says it is not in place.
void EnsureSharedArt() {
    if (engine::Resources::Root() != FK_ASSETS_DIR) engine::Resources::SetRoot(FK_ASSETS_DIR);
    if (!sharedArt) {
        sharedArt = std::make_unique<engine::PlaceholderArt>();
        RegisterGameArt(*sharedArt);
    }
    if (!sharedArtInstalled) {
        sharedArt->Install();
        sharedArtInstalled = true;
    }
}

// Touches only the flag; the next EnsureSharedArt, at the latest in the next SetUp, installs the
// same provider again.
void ForgetSharedArt() { sharedArtInstalled = false; }

void HudTest::SetUp() {
    FillTables();
    // The source keeps returning the 1000 that is also passed along with the server time, so real
    // time spent in a test does not enter through it.
    GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{1000}; });
    GameCore::SetServerTime(*DateTime::FromParts(2026, 3, 1, 9, 0, 0), 1000);
    GameCore::Init();
    prompts = std::make_shared<Prompts>();
    GameCore::SetServices(prompts);
    // These hooks are static, so one assigned by an earlier test would still be called here.
    PlayerDatas::onStartTimer = nullptr;
    PlayerDatas::onUploadPlayerData = nullptr;
    PlayerDatas::deviceIdentifier = [] { return std::string("battlehud-test"); };
    save.Open();
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::ReadPlayerDatas(2);
    PlayerDatas::currentGuide = enGuide::End;
    PlayerDatas::set_playerLevel(1);
    PlayerDatas::set_playerExp(0);

    app = &SharedApp();
    // A failure here ends SetUp and GoogleTest skips the test body, but TearDown still runs.
    ASSERT_TRUE(app->Ok()) << app->Error();
    EnsureSharedArt();
    engine::Time::SetTimeScale(1.0f);
    // Tap builds its absolute path from this node name, so the two must change together.
    engine::Node* node = app->Root().CreateChild("BattlePanel");
    panel = node->AddComponent<BattlePanel>();
    panel->canvasSize = app->GetCanvas().LogicalSize();
    // The map and figures only for the tests that take screenshots (much faster without).
    panel->drawArt = false;
    BattleHudServices services;
    // The callbacks write into this fixture through this; TearDown destroys the HUD's nodes while
    // the vectors still exist.
    services.playSound = [this](enSoundType s, bool spacing) { sounds.emplace_back(s, spacing); };
    services.switchMusic = [this](enSoundType s) { music.push_back(s); };
    services.setMusicVolume = [this](float v) { musicVolumes.push_back(v); };
    services.setEffectVolume = [this](float v) { effectVolumes.push_back(v); };
    services.openReturnScreen = [this](enBattleType t, int para) { returns.emplace_back(t, para); };
    battleHud = BattleHud::Create(*panel, services);
}

void HudTest::TearDown() {
    if (app) {
        app->Root().DestroyAllChildren(true);
        app->RunFrame();
    }
    // The time scale is global: a test that ends paused or at x2 would otherwise hand its speed
    // on.
    engine::Time::SetTimeScale(1.0f);
    GameCore::SetServices(nullptr);
    PlayerDatas::ResetPlayerDatas();
    save.Close();
    GameDatas::ClearGameDatas();
}

// Reuses the hero when the player already owns it, so placing it twice only moves it. Returns null
// when the added item is not a hero.
std::shared_ptr<PlayerHeroData> HudTest::PlaceHero(int heroId, int position) {
    std::shared_ptr<PlayerHeroData> hero;
    for (const auto& h : PlayerDatas::playerHeroDataList) {
        if (h->itemId == heroId) hero = h;
    }
    if (!hero) hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(heroId, 1));
    if (hero) hero->arrayingPositionId = position;
    return hero;
}

void HudTest::Start(enBattleType type, int para) {
    panel->DoGameStart(type, para);
    app->RunFrame();
}

bool HudTest::RunToGameOver(int maxFrames) {
    return app->RunUntil([this] { return panel->IsOver(); }, maxFrames);
}

engine::Node* HudTest::Find(const std::string& pathBelowHud) const { return battleHud->GetNode().Find(pathBelowHud); }

bool HudTest::Tap(const std::string& pathBelowHud) {
    // The HUD root has a child with its own name, so "BattleHud/SpeedButton" becomes
    // "Canvas/BattlePanel/BattleHud/BattleHud/SpeedButton".
    return app->TapPath("Canvas/BattlePanel/BattleHud/" + pathBelowHud);
}

std::string HudTest::TextAt(const std::string& pathBelowHud) const {
    engine::Node* n = Find(pathBelowHud);
    auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
    return t ? t->GetText() : std::string("<none>");
}

int HudTest::SoundCount(enSoundType s, bool spacing) const {
    int n = 0;
    for (const auto& [sound, sp] : sounds) n += (sound == s && sp == spacing) ? 1 : 0;
    return n;
}

void HudTest::Screenshot(const std::string& name) {
    // Under the build folder the tests run in, kept for a person to look at.
    const auto folder = std::filesystem::current_path() / "battlehud_screens";
    std::filesystem::create_directories(folder);
    const auto file = folder / (name + ".png");
    ASSERT_TRUE(app->SaveScreenshot(file.string()));
    // An empty or single-coloured picture compresses to far less than this, so the size shows that
    // something was drawn.
    EXPECT_GT(std::filesystem::file_size(file), 20000u);
}

}  // namespace hud
