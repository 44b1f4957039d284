#include "battle/BattlePanel.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <random>
#include <sstream>

#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/SkillController.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

using engine::Vec2;
using engine::Vec3;

BattlePanel* BattlePanel::insta = nullptr;

namespace {

// Round half to even, as the game's clock captions and battle time need.
int RoundHalfEven(double v) {
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    return BattleTruncate(r);
}

engine::Node* MakeLayer(engine::Node& parent, const char* name, Vec2 size) {
    engine::Node* n = parent.CreateChild(name);
    n->SetSize(size);
    return n;
}

// A layer over the whole field, whatever the screen's shape (children are placed from its centre).
engine::Node* MakeStretchedLayer(engine::Node& parent, const char* name) {
    engine::Node* n = parent.CreateChild(name);
    n->Stretch();
    return n;
}

// The field the battle's draws are made for: the reference screen, whatever the real one. The number
// and the ranges of the map's draws from the shared random source stay the same on every screen, so
// a seed gives the same battle at every window size.
constexpr int kReferenceFieldWidth = 1920;
constexpr int kReferenceFieldHeight = 1080;


}  // namespace

const std::map<std::string, int>& BattlePanel::enemyItemIncreaseHeightDict() {
    static const std::map<std::string, int> dict = {
        {"1", -50}, {"2", -50}, {"4", 170}, {"8", 250},  {"10", -50}, {"11", 40},  {"12", 500},
        {"14", 60}, {"15", 50}, {"16", 500}, {"19", 100}, {"20", 270}, {"24", 170}, {"101", 70},
    };
    return dict;
}

BattlePanel::BattlePanel() {
    insta = this;
    // The formation areas, one per formation position, in front of the tower.
    areaList = {{-380.0f, -80.0f, 0.0f}, {-470.0f, 110.0f, 0.0f}, {-470.0f, -270.0f, 0.0f},
                {-590.0f, 10.0f, 0.0f},  {-590.0f, -180.0f, 0.0f}};
    towerPosition = {-790.0f, -70.0f, 0.0f};
}

BattlePanel::~BattlePanel() {
    for (BattleStepped* s : steppers_) {
        if (s) s->steppedBy_ = nullptr;
    }
    scheduler_.StopAll();
    if (insta == this) insta = nullptr;
}

void BattlePanel::OnAttach() {
    insta = this;
    BuildLayers();
}

void BattlePanel::OnDetach() {
    scheduler_.StopAll();
}

void BattlePanel::BuildLayers() {
    if (unitLayer_) return;
    engine::Node& root = GetNode();
    // The field covers its parent (the canvas) and follows it when the window changes shape; units keep
    // their places from the centre, the map is laid again for the new size (FieldSize, Update).
    root.Stretch();
    if (!root.Parent()) root.SetSize(canvasSize);
    mapLayer_ = MakeStretchedLayer(root, "MapLayer");
    unitLayer_ = MakeStretchedLayer(root, "UnitLayer");
    bloodLayer_ = MakeStretchedLayer(root, "BloodLayer");
    numberLayer_ = MakeStretchedLayer(root, "NumberLayer");

    // The tower sits in the unit layer's space, drawn behind the units.
    towerNode_ = MakeLayer(*mapLayer_, "DefenseTower", {220, 330});
    towerNode_->SetPivot({0.5f, 0.0f});
    towerNode_->SetAnchoredPosition({towerPosition.x, towerPosition.y - 40.0f});
    auto* towerImage = towerNode_->AddComponent<engine::Image>();
    towerImage->raycastTarget = false;
    towerImage->preserveAspect = true;
    defenseTowerGo = towerNode_->AddComponent<DefenseTower>();
    defenseTowerGo->panel = this;
    engine::Node* towerBar = towerNode_->CreateChild("TowerBlood");
    towerBar->SetSize({160, 16});
    towerBar->SetAnchoredPosition({0, 190});
    auto* towerBarBg = towerBar->AddComponent<engine::Image>();
    towerBarBg->color = engine::Color::FromRGBA(0x141B28E6);
    towerBarBg->raycastTarget = false;
    engine::Node* towerFill = towerBar->CreateChild("TowerBloodValue");
    towerFill->SetSize({154, 10});
    defenseTowerGo->bloodValue = towerFill->AddComponent<engine::Image>();
    defenseTowerGo->bloodValue->fillMethod = engine::FillMethod::Horizontal;
    defenseTowerGo->bloodValue->color = engine::Color::FromRGBA(0x5BD0FFFF);
    defenseTowerGo->bloodValue->raycastTarget = false;

    // Progress bar along the top, with the boss icons on it.
    progressBar_ = MakeLayer(root, "ProgressBar", {static_cast<float>(progressValueWidth), 18});
    progressBar_->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});  // kept under the top edge on every screen
    progressBar_->SetAnchoredPosition({0, -60});
    auto* barBg = progressBar_->AddComponent<engine::Image>();
    barBg->color = engine::Color::FromRGBA(0x141B28CC);
    barBg->raycastTarget = false;
    engine::Node* fill = progressBar_->CreateChild("ProgressFill");
    fill->SetSize({static_cast<float>(progressValueWidth) - 6, 12});
    progressFillImage_ = fill->AddComponent<engine::Image>();
    progressFillImage_->fillMethod = engine::FillMethod::Horizontal;
    progressFillImage_->color = engine::Color::FromRGBA(0xE0A630FF);
    progressFillImage_->raycastTarget = false;
    progressFillImage_->SetFillAmount(0);
}

engine::RoutineHandle BattlePanel::StartPanelRoutine(engine::Routine routine) {
    return scheduler_.Start(std::move(routine), nullptr, &host_);
}

void BattlePanel::Register(BattleStepped* s) {
    s->steppedBy_ = this;
    s->stepIndex_ = static_cast<int>(steppers_.size());
    steppers_.push_back(s);
}

void BattlePanel::Unregister(BattleStepped* s) {
    if (s->steppedBy_ != this) return;
    if (s->stepIndex_ >= 0 && static_cast<std::size_t>(s->stepIndex_) < steppers_.size() &&
        steppers_[static_cast<std::size_t>(s->stepIndex_)] == s) {
        steppers_[static_cast<std::size_t>(s->stepIndex_)] = nullptr;
    }
    s->steppedBy_ = nullptr;
    s->stepIndex_ = -1;
    steppersDirty_ = true;
}

bool BattlePanel::EffectDataExists(const std::string& path) {
    auto it = effectDataCache_.find(path);
    if (it != effectDataCache_.end()) return it->second;
    const bool exists = engine::AnimationView::DataExists(path);
    effectDataCache_.emplace(path, exists);
    return exists;
}

const std::vector<engine::TexturePtr>& BattlePanel::EffectFrames(const std::string& path) {
    auto it = effectFrameCache_.find(path);
    if (it != effectFrameCache_.end()) return it->second;
    std::vector<engine::TexturePtr> frames;
    if (engine::Resources::IsFolder(path)) {
        for (const std::string& name : engine::Resources::ListFolder(path)) {
            if (auto tex = engine::Resources::LoadPicture(path + "/" + name)) frames.push_back(std::move(tex));
        }
    } else {
        // No folder: frames "<path>/0", "<path>/1" ... as the picture provider makes them, up to the
        // first missing one.
        for (int i = 0; i < 64; ++i) {
            auto tex = engine::Resources::LoadPicture(path + "/" + std::to_string(i));
            if (!tex) break;
            frames.push_back(std::move(tex));
        }
    }
    if (frames.empty()) engine::Log("技能特效资源（" + path + "）帧动画缺失");
    return effectFrameCache_.emplace(path, std::move(frames)).first->second;
}

// ---- start ----

void BattlePanel::DoGameStart(enBattleType type, int para) {
    if (!unitLayer_ && Owner()) BuildLayers();
    DestoryAllBattleUnitItem();
    battleType = type;
    battlePara = para;
    Initialise();

    if (Owner()) GetNode().SetActive(true);
    running_ = true;
    StartPanelRoutine(PanelLoop());

    if (IsDungeons()) {
        levelCaption = dungeonsData ? dungeonsData->name : std::string();
    } else {
        levelCaption = "Lv" + std::to_string(para);
    }
    screenWidth = BattleTruncate(canvasSize.x);
    screenHeight = BattleTruncate(canvasSize.y);
    GenerateMap(para - 1);
    CreateHeroes();
    CreateEnemy();
    StartPanelRoutine(DepthOrdering());
}

void BattlePanel::Initialise() {
    scheduler_.StopAll();
    stepCount_ = 0;
    accumulator_ = 0;
    {
        engine::FrameTime zero;
        scheduler_.SyncClock(zero);  // waits of this battle count from its own start
    }
    over_ = false;
    currentEnemyCount = currentOrdinaryEnemyCount = currentBossEnemyCount = 0;
    enemySumCount = ordinaryEnemySumCount = bossEnemySumCount = 0;
    killedEnemySumCount = 0;
    startTime = Now();
    progressFill = 0;
    if (progressFillImage_) progressFillImage_->SetFillAmount(0);
    lastPlaySoundTimesDict.clear();
    playedSounds.clear();
    projectilesLaunched = 0;
    unitTotals.clear();

    gameSpeed = previousGameSpeed;
    SetTimeScale(gameSpeed);
    isSpeedUp = gameSpeed == 2.0f;
    RefreshSpeedButton();

    dungeonsData = IsDungeons() ? GameDatas::dungenonsDatas.find(battlePara) : nullptr;
    if (defenseTowerGo) defenseTowerGo->ResetTower(GameCore::GetActiveTowerId());
    battleResultData = BattleResultData{};
    if (playMusic) playMusic(enSoundType::Yy002);
    lastPlayerLevel = PlayerDatas::playerLevel();
    lastPlayerExp = PlayerDatas::playerExp();
    if (skillIdToSkillEffectIdDatas.empty()) LoadSkillEffectMap();
    combatCaption = IsDungeons() ? std::string("副本挑战") : std::to_string(GameCore::GetGameLevelZhanLi(battlePara));
    if (lastPlayerLevel == 2) {
        gameSpeed = 2.0f;
        SetTimeScale(2.0f);
        isSpeedUp = true;
        RefreshSpeedButton();
    }
    assistTalentGain_ = GameCore::GetAssistTalentGain();
}

void BattlePanel::RefreshSpeedButton() {
    speedButtonPicture = gameSpeed == 2.0f ? "BattlePanel/x2" : "BattlePanel/x1";
}

void BattlePanel::LoadSkillEffectMap() {
    const auto text = GameDatas::ReadTextResource("GameDatas/SkillIdToSkillEffectId");
    if (!text) return;
    std::size_t start = 0;
    const std::string& t = *text;
    while (start <= t.size()) {
        std::size_t end = t.find("\r\n", start);
        if (end == std::string::npos) end = t.size();
        const std::string line = t.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        try {
            skillIdToSkillEffectIdDatas[std::stoi(line.substr(0, comma))] = std::stoi(line.substr(comma + 1));
        } catch (const std::exception&) {
            engine::LogError("技能特效表行无法读取: " + line);
        }
    }
}

void BattlePanel::SetTimeScale(float scale) { engine::Time::SetTimeScale(scale); }

// ---- map ----

engine::Vec2 BattlePanel::FieldSize() const {
    if (Owner()) {
        const Vec2 size = GetNode().Size();
        if (size.x > 0 && size.y > 0) return size;
    }
    return canvasSize;
}

void BattlePanel::GenerateMap(int index) {
    mapIndex_ = ((index % numOfMaps) + numOfMaps) % numOfMaps;
    // The draws of the shared random source for the scenery: their number and ranges are those of the
    // reference field, so they never depend on the screen. Where the scenery is drawn is decided by
    // LayMapArt with its own random source.
    const int W = kReferenceFieldWidth, H = kReferenceFieldHeight;
    decorationDraws_.clear();
    for (int n = 0; n < W / 128; ++n) {
        DecorationDraw d;
        d.which = CommonFunctions::RandomInt(0, 9);
        d.x = CommonFunctions::RandomInt(-W / 2, W / 2);
        d.y = CommonFunctions::RandomInt(-H / 2, H / 2);
        decorationDraws_.push_back(d);
    }
    LayMapArt();
}

void BattlePanel::LayMapArt() {
    const Vec2 field = FieldSize();
    laidFor_ = field;
    if (!mapLayer_) return;
    {
        std::vector<engine::Node*> old;
        for (const auto& c : mapLayer_->Children()) {
            if (c.get() != towerNode_) old.push_back(c.get());
        }
        for (engine::Node* n : old) n->Destroy();
    }
    if (!drawArt) return;
    const std::string folder = "MapItemImages/" + std::to_string(mapIndex_);
    const int W = static_cast<int>(std::ceil(field.x)), H = static_cast<int>(std::ceil(field.y));
    engine::TexturePtr bg, decorations[10], prospect, vision, surface;
    bg = engine::Resources::LoadPicture(folder + "/ItemBg");
    for (int n = 0; n < 10; ++n) decorations[n] = engine::Resources::LoadPicture(folder + "/Item" + std::to_string(n));
    prospect = engine::Resources::LoadPicture(folder + "/ProspectLayer");
    vision = engine::Resources::LoadPicture(folder + "/VisionLayer");
    surface = engine::Resources::LoadPicture(folder + "/SurfaceLayer");
    auto tile = [&](const char* name, const engine::TexturePtr& tex, Vec2 at, Vec2 size) -> engine::Node* {
        engine::Node* n = mapLayer_->CreateChild(name);
        n->SetSize(size);
        n->SetAnchoredPosition(at);
        auto* img = n->AddComponent<engine::Image>();
        img->raycastTarget = false;
        if (tex) img->SetTexture(tex);
        else img->color = engine::Color::Clear();
        return n;
    };
    auto native = [](const engine::TexturePtr& tex) {
        return tex ? Vec2(static_cast<float>(tex->Width()), static_cast<float>(tex->Height())) : Vec2(128, 128);
    };
    // Layer offsets from the layers' picture heights, from the reference field's middle band (where
    // the lanes are), so the horizon stays behind the units on every screen.
    const int hP = prospect ? prospect->Height() : 0;
    const int hV = vision ? vision->Height() : 0;
    const int refH = kReferenceFieldHeight;
    int a = refH / 2 - hP / 2, b = refH / 2 - hV / 2;
    a += 10;
    b += 10;
    // Ground tiles first, then the far layer, the surface, the decorations and the near layer. Every
    // layer spans the whole field, so no screen shape shows an unlaid edge or a veil's border.
    for (int x = -W / 2 - 64; x < W / 2 + 128; x += 128) {
        for (int y = -H / 2 - 64; y < H / 2 + 128; y += 128) {
            if (bg) tile("ItemBg", bg, {static_cast<float>(x), static_cast<float>(y)}, native(bg));
        }
    }
    if (vision) {
        const float w = static_cast<float>(std::max(W, kReferenceFieldWidth));
        const float h = w * static_cast<float>(vision->Height()) / static_cast<float>(vision->Width());
        // A taller screen than the reference sees more sky: the far layer reaches up to the top edge.
        const float top = std::max(static_cast<float>(b) + h / 2, static_cast<float>(H) / 2);
        const float bottom = static_cast<float>(b) - h / 2;
        tile("VisionLayer", vision, {0, (top + bottom) / 2}, {w, top - bottom});
    }
    if (surface) tile("SurfaceLayer", surface, {0, 0}, {static_cast<float>(W + 50), static_cast<float>(H + 50)});
    PlaceScenery(decorations, field);
    if (prospect) {
        const float w = static_cast<float>(std::max(W, kReferenceFieldWidth));
        const float h = w * static_cast<float>(prospect->Height()) / static_cast<float>(prospect->Width());
        // The near layer keeps to the bottom edge of a taller screen.
        const float y = std::min(static_cast<float>(-a), -static_cast<float>(H) / 2 + h / 2);
        tile("ProspectLayer", prospect, {0, y}, {w, h});
    }
    if (towerNode_) towerNode_->SetAsLastSibling();
}

std::vector<BattlePanel::SceneryRect> BattlePanel::SceneryBlockedRects(Vec2 field) const {
    const float W = field.x, H = field.y;
    return {
        {-W / 2, H / 2 - 210, W / 2, H / 2},  // level, enemy power, timer, progress bar, speed, pause
        {-760, -H / 2, 760, -H / 2 + 215},    // god-skill buttons and their names
        {towerPosition.x - 150, towerPosition.y - 80, towerPosition.x + 150, towerPosition.y + 340},  // tower, flag, bar
        {-W / 2, -430, W / 2, 215},           // the lanes: units' feet from the lowest to the highest line
    };
}

void BattlePanel::PlaceScenery(const engine::TexturePtr (&decorations)[10], Vec2 field) {
    // Where scenery may not stand: the HUD's top band and skill row, the tower with its flag and health
    // bar, and the lanes the units walk (their feet from the lowest to the highest spawn line).
    const float W = field.x, H = field.y;
    const std::vector<SceneryRect> blocked = SceneryBlockedRects(field);
    // The scenery's own random source, seeded by the map and the battle's draws: the same battle
    // gives the same picture, and laying it never takes a draw from the battle.
    std::uint32_t seed = 0x9E3779B9u ^ static_cast<std::uint32_t>(mapIndex_);
    for (const DecorationDraw& d : decorationDraws_) {
        seed = seed * 16777619u ^ static_cast<std::uint32_t>(d.which * 7919 + d.x * 31 + d.y);
    }
    std::minstd_rand random(seed == 0 ? 1u : seed);
    auto fits = [&](const SceneryRect& r) {
        if (!r.Inside(W, H)) return false;
        for (const SceneryRect& b : blocked) {
            if (r.Overlaps(b)) return false;
        }
        for (const SceneryRect& p : scenery_) {
            if (r.Overlaps(p)) return false;
        }
        return true;
    };
    scenery_.clear();
    // One piece per 128 units of width, as many as the battle drew on the reference field and more on
    // a wider screen.
    const int count = std::max(static_cast<int>(decorationDraws_.size()), static_cast<int>(W / 128));
    for (int n = 0; n < count; ++n) {
        const int which = n < static_cast<int>(decorationDraws_.size()) ? decorationDraws_[n].which
                                                                         : static_cast<int>(random() % 10u);
        const engine::TexturePtr& tex = decorations[which];
        if (!tex) continue;
        const float w = static_cast<float>(tex->Width()), h = static_cast<float>(tex->Height());
        // The drawn place, spread over this field; when it is taken, a free place of the scenery's own.
        float x = 0, y = 0;
        bool found = false;
        if (n < static_cast<int>(decorationDraws_.size())) {
            x = static_cast<float>(decorationDraws_[n].x) * W / kReferenceFieldWidth;
            y = static_cast<float>(decorationDraws_[n].y) * H / kReferenceFieldHeight;
            found = fits({x - w / 2, y - h / 2, x + w / 2, y + h / 2});
        }
        for (int attempt = 0; attempt < 40 && !found; ++attempt) {
            x = static_cast<float>(static_cast<int>(random() % 10000u)) / 10000.0f * W - W / 2;
            y = static_cast<float>(static_cast<int>(random() % 10000u)) / 10000.0f * H - H / 2;
            found = fits({x - w / 2, y - h / 2, x + w / 2, y + h / 2});
        }
        if (!found) continue;
        scenery_.push_back({x - w / 2, y - h / 2, x + w / 2, y + h / 2});
        engine::Node* node = mapLayer_->CreateChild("Item");
        node->SetSize({w, h});
        node->SetAnchoredPosition({x, y});
        auto* img = node->AddComponent<engine::Image>();
        img->raycastTarget = false;
        img->SetTexture(tex);
    }
}

// ---- heroes and enemies ----

void BattlePanel::CreateHeroes() {
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        if (!hero || hero->arrayingPositionId == -1) continue;
        if (!GameDatas::FindHeroData(hero->itemId)) continue;
        const std::size_t slot = areaList.empty() ? 0 : static_cast<std::size_t>(std::max(0, hero->arrayingPositionId)) % areaList.size();
        engine::Node* node = unitLayer_->CreateChild("Hero" + std::to_string(hero->itemId));
        auto* unit = node->AddComponent<PreBattleUnitItem>();
        unit->Build(this);
        unit->SetPosition(areaList.empty() ? Vec3{} : areaList[slot]);
        auto controller = std::make_unique<HeroBattleUnitController>(hero, unit);
        HeroBattleUnitController* raw = controller.get();
        unit->SetData(std::move(controller), &teammateBattleUnitItemList, &enemyBattleUnitItemList);
        teammateBattleUnitItemList.push_back(unit);
        onHeroEntered.Invoke(*raw, raw->GetWuShenji());
    }
    for (PreBattleUnitItem* unit : teammateBattleUnitItemList) {
        if (SkillController* god = unit->battleUnitBase->GetWuShenji()) god->AutoDoWuShenJiSkill(isAutoDoSkillButton);
    }
}

void BattlePanel::SetAutoDoSkill(bool on) {
    if (isAutoDoSkillButton == on) return;
    isAutoDoSkillButton = on;
    for (PreBattleUnitItem* unit : teammateBattleUnitItemList) {
        if (SkillController* god = unit->battleUnitBase->GetWuShenji()) god->AutoDoWuShenJiSkill(on);
    }
}

void BattlePanel::CreateEnemy() {
    std::vector<std::unique_ptr<BattleEnemyData>>* list = nullptr;
    if (IsDungeons()) {
        if (auto* d = GameDatas::dungenonsDatas.find(battlePara)) list = &d->enemyDataList;
    } else if (auto* level = GameDatas::levelDatas.find(battlePara)) {
        list = &level->enemyDataList;
    }
    if (!list) {
        engine::LogError("战斗关卡数据缺失: " + std::to_string(battlePara));
        return;
    }
    for (auto& record : *list) {
        const EnemyData* row = GameDatas::enemyDatas.find(record->enemyId);
        if (!row) continue;
        if (row->enemyType == enEnemyType::Boss) {
            enemySumCount += 1;
            bossEnemySumCount += 1;
            StartPanelRoutine(BossRoutine(dynamic_cast<BossEnemyData*>(record.get()), record.get()));
        } else if (auto* wave = dynamic_cast<OrdinaryEnemyData*>(record.get())) {
            enemySumCount += wave->createEnemyCount * wave->createCount;
            ordinaryEnemySumCount += wave->createEnemyCount * wave->createCount;
            StartPanelRoutine(WaveRoutine(wave));
        }
    }
}

PreBattleUnitItem* BattlePanel::CreateEnemyUnit(BattleEnemyData* record, int minY, int maxY) {
    engine::Node* node = unitLayer_->CreateChild("Enemy" + std::to_string(record->enemyId));
    auto* unit = node->AddComponent<PreBattleUnitItem>();
    unit->Build(this);
    auto controller = std::make_unique<EnemyBattleUnitController>(record, unit, GetBattleTime());
    const int y = CommonFunctions::RandomInt(minY, maxY);
    unit->SetPosition({900.0f, static_cast<float>(y), static_cast<float>(-y)});
    enemyBattleUnitItemList.push_back(unit);
    unit->SetData(std::move(controller), &enemyBattleUnitItemList, &teammateBattleUnitItemList);
    return unit;
}

engine::Routine BattlePanel::WaveRoutine(OrdinaryEnemyData* wave) {
    co_await engine::WaitSeconds(wave->delayTime);
    for (int c = 0; c < wave->createCount; ++c) {
        for (int e = 0; e < wave->createEnemyCount; ++e) {
            CreateEnemyUnit(wave, -400, 200);
            currentEnemyCount += 1;
            currentOrdinaryEnemyCount += 1;
        }
        co_await engine::WaitSeconds(wave->createSpaceTime);
    }
}

engine::Routine BattlePanel::BossRoutine(BossEnemyData* boss, BattleEnemyData* record) {
    const float node = boss ? boss->createBossTimeNode : 0.0f;
    while (static_cast<float>(currentOrdinaryEnemyCount) / static_cast<float>(ordinaryEnemySumCount) < node) {
        co_await engine::WaitSeconds(0.1f);
    }
    // The view and controller first (the boss's skill is drawn then), then the icon and the place.
    engine::Node* unitNode = unitLayer_->CreateChild("Boss" + std::to_string(record->enemyId));
    auto* unit = unitNode->AddComponent<PreBattleUnitItem>();
    unit->Build(this);
    auto controller = std::make_unique<EnemyBattleUnitController>(record, unit, GetBattleTime());
    BossIcon icon;
    icon.boss = unit;
    icon.bossRef = engine::NodeRef(unitNode);
    if (progressBar_) {
        icon.icon = progressBar_->CreateChild("BossIcon");
        icon.icon->SetSize({56, 56});
        icon.icon->SetAnchoredPosition({static_cast<float>(BattleTruncate(node * 1125.0f) - 1125 / 2), 0});
        if (drawArt) {
            auto* img = icon.icon->AddComponent<engine::Image>();
            img->raycastTarget = false;
            img->SetPicture("BattlePanel/BossIcon");
        }
    }
    bossBattleUnitIconDict.push_back(icon);
    const int y = CommonFunctions::RandomInt(-400, 250);
    unit->SetPosition({900.0f, static_cast<float>(y), static_cast<float>(-y)});
    enemyBattleUnitItemList.push_back(unit);
    unit->SetData(std::move(controller), &enemyBattleUnitItemList, &teammateBattleUnitItemList);
    currentEnemyCount += 1;
    currentBossEnemyCount += 1;
}

// ---- loops ----

engine::Routine BattlePanel::PanelLoop() {
    for (;;) {
        co_await engine::EndOfFrame();
        const float share = static_cast<float>(currentOrdinaryEnemyCount) / static_cast<float>(ordinaryEnemySumCount);
        progressFill = std::isfinite(share) ? share : 0.0f;
        if (progressFillImage_) progressFillImage_->SetFillAmount(progressFill);
        for (BossIcon& b : bossBattleUnitIconDict) {
            if (b.dead) continue;
            const bool gone = !b.bossRef;
            if (gone || b.boss->battleUnitBase->currentBlood <= 0) {
                b.dead = true;
                if (b.icon && drawArt) {
                    if (auto* img = b.icon->GetComponent<engine::Image>()) img->SetPicture("BattlePanel/BossDeadIcon");
                }
            }
        }
        if (IsDungeons()) {
            const int elapsed = BattleTruncate(Now() - startTime);
            timerCaption = std::to_string(elapsed) + "s";
            if (GetDungeonsType() == enDungeonsType::GoldDungeons && dungeonsData &&
                !dungeonsData->dungeonsDropDataList.empty()) {
                goldCaption = "金币:" + std::to_string(dungeonsData->dungeonsDropDataList.front().droppedItemNum() *
                                                       killedEnemySumCount);
            }
        } else {
            const float remaining = static_cast<float>(startTime) - static_cast<float>(Now()) + kCampaignSeconds;
            const int r = RoundHalfEven(remaining);
            timerCaption = std::to_string(r) + "s";
            if (r <= 0 && running_ && !over_) {
                teammateBattleUnitItemList.clear();
                DoGameOver();
            }
        }
    }
}

engine::Routine BattlePanel::DepthOrdering() {
    for (;;) {
        if (drawArt) SortDepth();
        co_await engine::WaitSeconds(0.1f);
    }
}

void BattlePanel::SortDepth() {
    if (!unitLayer_) return;
    depthScratch_.clear();
    for (const auto& c : unitLayer_->Children()) depthScratch_.emplace_back(c.get(), c->AnchoredPosition().y);
    // Units higher on the screen go earlier in the layer (drawn behind those lower down).
    const std::size_t n = depthScratch_.size();
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (depthScratch_[i].second < depthScratch_[j].second) {
                auto moved = depthScratch_[j];
                depthScratch_.erase(depthScratch_.begin() + static_cast<std::ptrdiff_t>(j));
                depthScratch_.insert(depthScratch_.begin() + static_cast<std::ptrdiff_t>(i), moved);
                changed = true;
            }
        }
    }
    if (!changed) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (depthScratch_[i].first->SiblingIndex() != static_cast<int>(i)) {
            depthScratch_[i].first->SetSiblingIndex(static_cast<int>(i));
        }
    }
}

// ---- stepping ----

void BattlePanel::Update(const engine::FrameTime& time) {
    // The window changed shape: the map is laid again over the new field (no draw is taken).
    if (mapIndex_ >= 0 && FieldSize() != laidFor_) LayMapArt();
    if (!running_) return;
    inAppUpdate_ = true;
    AdvanceScaled(time.deltaTime);
    inAppUpdate_ = false;
}

void BattlePanel::AdvanceScaled(double scaledSeconds) {
    if (!(scaledSeconds > 0)) return;
    accumulator_ += scaledSeconds;
    const double step = static_cast<double>(kStep);
    int guard = 0;
    while (accumulator_ + 1e-7 >= step && guard < 16) {
        accumulator_ -= step;
        ++guard;
        Step();
    }
    if (accumulator_ > step) accumulator_ = 0;  // a long stall does not pile up steps
}

void BattlePanel::Step() {
    if (!running_ || over_) return;
    ++stepCount_;
    engine::FrameTime ft;
    ft.deltaTime = kStep;
    ft.unscaledDeltaTime = kStep;
    ft.time = Now();
    ft.unscaledTime = Now();
    ft.frameCount = static_cast<std::uint64_t>(stepCount_);
    ft.timeScale = 1.0f;
    const bool ownFrame = !inAppUpdate_;
    if (ownFrame) engine::Node::SetFrameRunning(true);
    scheduler_.BeginFrame(ft);

    ++steppingDepth_;
    const std::size_t count = steppers_.size();
    for (std::size_t i = 0; i < count && i < steppers_.size(); ++i) {
        if (BattleStepped* s = steppers_[i]) s->StepContacts();
    }
    for (std::size_t i = 0; i < count && i < steppers_.size(); ++i) {
        if (BattleStepped* s = steppers_[i]) s->StepAnimation(kStep);
    }
    --steppingDepth_;
    if (steppingDepth_ == 0 && steppersDirty_) {
        std::erase(steppers_, nullptr);
        for (std::size_t i = 0; i < steppers_.size(); ++i) steppers_[i]->stepIndex_ = static_cast<int>(i);
        steppersDirty_ = false;
    }

    scheduler_.RunResumePhase();
    scheduler_.RunEndOfFramePhase();
    if (ownFrame) {
        engine::Node::SetFrameRunning(false);
        engine::Node::FlushDestroyed();
    }
}

// ---- services ----

enDungeonsType BattlePanel::GetDungeonsType() const {
    return dungeonsData ? dungeonsData->dungeonsType : enDungeonsType::EquipmentDungeons;
}

float BattlePanel::GetBattleTime() const {
    if (IsDungeons() && dungeonsData && dungeonsData->dungeonsType == enDungeonsType::GoldDungeons) {
        return static_cast<float>(Now() - startTime);
    }
    return 0.0f;
}

void BattlePanel::ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind) {
    onShowNumber.Invoke(unit, text, kind);
}

void BattlePanel::PlaySound(enSoundType type) {
    const double now = Now();
    const auto it = lastPlaySoundTimesDict.find(type);
    if (it != lastPlaySoundTimesDict.end() && now - it->second < 0.5 - 1e-6) return;
    if (playSound) playSound(type);
    lastPlaySoundTimesDict[type] = now;
    playedSounds.push_back(type);
}

void BattlePanel::DoDungeonsBattleOver(BattleResultData& result, int dungeonId) {
    const DungeonsData* d = GameDatas::dungenonsDatas.find(dungeonId);
    if (!IsDungeons() || !d) return;
    if (d->dungeonsType != enDungeonsType::EquipmentDungeons && d->dungeonsType != enDungeonsType::GoldDungeons) return;
    for (const DungeonsDropData& drop : d->dungeonsDropDataList) {
        if (drop.droppedRate >= CommonFunctions::RandomValue()) {
            const int count = drop.droppedItemNum();
            GameCore::AddPlayerItem(drop.droppedItemId, count);
            result.dropItemDatas[drop.droppedItemId] += count;
        }
    }
}

void BattlePanel::DoGameOver() {
    if (over_ || !running_) return;
    over_ = true;
    previousGameSpeed = gameSpeed;
    gameSpeed = 0.0f;
    SetTimeScale(0.0f);
    battleTime = RoundHalfEven(Now() - startTime);
    battleResultData = GetGameOverResult(battleTime);
    onGameOver.Invoke(battleResultData);
}

BattleResultData BattlePanel::GetGameOverResult(int time) {
    const int survivors = static_cast<int>(teammateBattleUnitItemList.size());
    if (IsGameLevel()) {
        return GameCore::DoBattleOver(enBattleType::GameLevel, battlePara, survivors, static_cast<float>(time));
    }
    const enDungeonsType t = GetDungeonsType();
    if (t == enDungeonsType::EquipmentDungeons || t == enDungeonsType::GoldDungeons) return battleResultData;
    return GameCore::DoBattleOver(enBattleType::Dungeons, battlePara, survivors, static_cast<float>(time));
}

void BattlePanel::OnSwitchGameSpeedClick() {
    if (playSound) playSound(enSoundType::Cj001);
    if (PlayerDatas::playerLevel() <= 1) {
        GameCore::Services().ShowPrompt("指挥官lv2解锁x2", true);
        return;
    }
    gameSpeed = gameSpeed == 2.0f ? 1.0f : 2.0f;
    isSpeedUp = gameSpeed == 2.0f;
    SetTimeScale(gameSpeed);
    RefreshSpeedButton();
}

void BattlePanel::DestoryAllBattleUnitItem() {
    scheduler_.StopAll();
    for (engine::Node* layer : {unitLayer_, bloodLayer_, numberLayer_}) {
        if (layer) layer->DestroyAllChildren();
    }
    teammateBattleUnitItemList.clear();
    enemyBattleUnitItemList.clear();
    for (BossIcon& b : bossBattleUnitIconDict) {
        if (b.icon) b.icon->Destroy();
    }
    bossBattleUnitIconDict.clear();
}

void BattlePanel::ExitBattle() {
    DestoryAllBattleUnitItem();
    running_ = false;
    if (Owner()) GetNode().SetActive(false);
    gameSpeed = 1.0f;
    SetTimeScale(1.0f);
}
