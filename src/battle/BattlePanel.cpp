#include "battle/BattlePanel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "battle/BattleEffects.h"
#include "battle/BattleUnitBase.h"
#include "battle/BattleUnitView.h"
#include "battle/PreBallistic.h"
#include "battle/SkillController.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using engine::Vec2;
using engine::Vec3;

BattlePanel* BattlePanel::insta = nullptr;

namespace {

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

// The field the scenery's draws are made for: the reference screen, whatever the real one. The number
// and the ranges of the draws from the cosmetic stream stay the same on every screen, so a seed gives
// the same scenery (placed for the screen) at every window size.
constexpr int kReferenceFieldWidth = 1920;
constexpr int kReferenceFieldHeight = 1080;

}  // namespace

BattlePanel::BattlePanel() {
    insta = this;
    onUnitEntered.AddListener([this](PreBattleUnitItem& u) { OnUnitEntered(u); });
    onUnitGone.AddListener([this](PreBattleUnitItem& u) { OnUnitGone(u); });
    onProjectileLaunched.AddListener([this](PreBallistic& s) { OnProjectileLaunched(s); });
    onProjectileGone.AddListener([this](PreBallistic& s) { OnProjectileGone(s); });
    onSkillEffect.AddListener(
        [this](SkillController& s, const std::vector<PreBattleUnitItem*>& units) { OnSkillEffect(s, units); });
    onSkillName.AddListener([this](SkillController& s) { OnSkillName(s); });
    onGoldDropped.AddListener([this](PreBattleUnitItem& u, int amount) { OnGoldDropped(u, amount); });
}

BattlePanel::~BattlePanel() {
    for (BattleEffectStepped* e : effects_) {
        if (e) e->steppedBy_ = nullptr;
    }
    if (insta == this) insta = nullptr;
}

void BattlePanel::OnAttach() {
    insta = this;
    BuildLayers();
}

void BattlePanel::OnDetach() { StopRoutines(); }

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
    towerImage_ = towerNode_->AddComponent<engine::Image>();
    towerImage_->raycastTarget = false;
    towerImage_->preserveAspect = true;
    engine::Node* towerBar = towerNode_->CreateChild("TowerBlood");
    towerBar->SetSize({160, 16});
    towerBar->SetAnchoredPosition({0, 190});
    auto* towerBarBg = towerBar->AddComponent<engine::Image>();
    towerBarBg->color = engine::Color::FromRGBA(0x141B28E6);
    towerBarBg->raycastTarget = false;
    engine::Node* towerFill = towerBar->CreateChild("TowerBloodValue");
    towerFill->SetSize({154, 10});
    towerBloodValue_ = towerFill->AddComponent<engine::Image>();
    towerBloodValue_->fillMethod = engine::FillMethod::Horizontal;
    towerBloodValue_->color = engine::Color::FromRGBA(0x5BD0FFFF);
    towerBloodValue_->raycastTarget = false;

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

void BattlePanel::OnBattleStarted() {
    if (!unitLayer_ && Owner()) BuildLayers();
    if (Owner()) GetNode().SetActive(true);
    if (progressFillImage_) progressFillImage_->SetFillAmount(0);
    if (towerBloodValue_) towerBloodValue_->SetFillAmount(1.0f);
    if (towerImage_ && drawArt)
        towerImage_->SetPicture("BattlePanel/TowerSkin/" + std::to_string(defenseTowerGo->towerSkinId));
    if (skillIdToSkillEffectIdDatas.empty()) LoadSkillEffectMap();
    lastDepthSortStep_ = -1;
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
            engine::LogError("技能特效表有一行读不出技能和特效编号: " + line);
        }
    }
}

void BattlePanel::SetTimeScale(float scale) {
    BattleField::SetTimeScale(scale);
    engine::Time::SetTimeScale(scale);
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
    if (frames.empty()) engine::Log("技能特效的帧图片缺失，改用内置特效: " + path);
    return effectFrameCache_.emplace(path, std::move(frames)).first->second;
}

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
    // The scenery's draws come from the field's cosmetic stream, never from the outcome stream; their
    // number and ranges are those of the reference field, so they never depend on the screen. Where the
    // scenery is drawn on this field is decided by LayMapArt with a source of its own seeded from them.
    const int W = kReferenceFieldWidth, H = kReferenceFieldHeight;
    decorationDraws_.clear();
    GameRandom& random = CosmeticRandom();
    for (int n = 0; n < W / 128; ++n) {
        DecorationDraw d;
        d.which = random.NextInt(0, 9);
        d.x = random.NextInt(-W / 2, W / 2);
        d.y = random.NextInt(-H / 2, H / 2);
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
        if (tex)
            img->SetTexture(tex);
        else
            img->color = engine::Color::Clear();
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
    // The scenery's own random source, seeded by the map and the scenery's draws: the same battle
    // gives the same picture, and laying it again (after a resize) takes no draw from any stream.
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

// ---- views of the field's events ----

BattleUnitView* BattlePanel::ViewOf(const PreBattleUnitItem& unit) const {
    const auto it = viewOf_.find(&unit);
    return it == viewOf_.end() ? nullptr : it->second;
}

engine::Node* BattlePanel::UnitViewNode(const PreBattleUnitItem& unit) const {
    BattleUnitView* v = ViewOf(unit);
    return v ? v->Owner() : nullptr;
}

engine::Node* BattlePanel::ProjectileNode(const PreBallistic& shot) const {
    const auto it = shotNodes_.find(&shot);
    return it == shotNodes_.end() ? nullptr : it->second;
}

void BattlePanel::OnUnitEntered(PreBattleUnitItem& unit) {
    if (!unitLayer_) return;
    const BattleUnitBase& base = *unit.battleUnitBase;
    const std::string name = base.isHero() ? "Hero" : "Enemy";
    engine::Node* node = unitLayer_->CreateChild(name + std::to_string(base.GetBattleUnitId()));
    auto* view = node->AddComponent<BattleUnitView>();
    view->Build(this, &unit);
    views_.push_back(view);
    viewOf_[&unit] = view;
    if (base.isEnemy() && static_cast<const EnemyBattleUnitController&>(base).isEnemyBoss()) {
        const auto* boss =
            dynamic_cast<const BossEnemyData*>(static_cast<const EnemyBattleUnitController&>(base).battleEnemyData);
        const float at = boss ? boss->createBossTimeNode : 0.0f;
        BossIcon icon;
        icon.boss = &unit;
        if (progressBar_) {
            icon.icon = progressBar_->CreateChild("BossIcon");
            icon.icon->SetSize({56, 56});
            icon.icon->SetAnchoredPosition({static_cast<float>(BattleTruncate(at * 1125.0f) - 1125 / 2), 0});
            if (drawArt) {
                auto* img = icon.icon->AddComponent<engine::Image>();
                img->raycastTarget = false;
                img->SetPicture("BattlePanel/BossIcon");
            }
        }
        bossBattleUnitIconDict.push_back(icon);
    }
}

void BattlePanel::OnUnitGone(PreBattleUnitItem& unit) {
    const auto it = viewOf_.find(&unit);
    if (it == viewOf_.end()) return;
    BattleUnitView* view = it->second;
    viewOf_.erase(it);
    std::erase(views_, view);
    view->Remove();
}

void BattlePanel::ForgetView(BattleUnitView* view) {
    std::erase(views_, view);
    std::erase_if(viewOf_, [view](const auto& entry) { return entry.second == view; });
}

void BattlePanel::OnProjectileLaunched(PreBallistic& shot) {
    if (!unitLayer_) return;
    engine::Node* node = unitLayer_->CreateChild("Ballistic");
    if (drawArt) {
        node->SetSize({48, 16});
        auto* img = node->AddComponent<engine::Image>();
        img->raycastTarget = false;
        img->SetPicture("BattlePanel/BattleUnitBallistic/" +
                        std::to_string(shot.attackUnitItem->battleUnitBase->GetBattleUnitId()));
        if (img->HasPicture()) img->SetNativeSize();
    }
    node->SetAnchoredPosition({shot.Position().x, shot.Position().y});
    shotNodes_[&shot] = node;
}

void BattlePanel::OnProjectileGone(PreBallistic& shot) {
    const auto it = shotNodes_.find(&shot);
    if (it == shotNodes_.end()) return;
    it->second->Destroy();
    shotNodes_.erase(it);
}

void BattlePanel::OnSkillEffect(SkillController& skill, const std::vector<PreBattleUnitItem*>& units) {
    const SkillData* skillData = skill.skillData;
    const PreBattleUnitItem* caster = skill.battleUnitBase ? skill.battleUnitBase->battleUnitItem : nullptr;
    if (!skillData || !caster || !drawArt || !unitLayer_) return;
    const auto it = skillIdToSkillEffectIdDatas.find(skill.skillId);
    if (it == skillIdToSkillEffectIdDatas.end()) return;
    const std::string path = "Aminations/SkillEffectAnimations/" + std::to_string(it->second);
    const bool negative = skillData->duration < 0.0f || skillData->skillSpaceTime < 0.0f;
    const float lifetime = negative ? 1.0f : skillData->duration;
    const bool isEnemy = skill.battleUnitBase->isEnemy();
    const engine::Color colour =
        skillData->resultType == enSkillResultType::Damage ? engine::Color::FromRGBA(0xFF7A3CFF)
        : skillData->resultType == enSkillResultType::Cure ? engine::Color::FromRGBA(0x6CFF9AFF)
                                                           : engine::Color::FromRGBA(0x9EE6FFFF);
    const bool hasData = EffectDataExists(path);
    // Without skeletal data the effect is the frame pictures under the path; without those either, the
    // built-in burst stands in (the missing art is logged once per path).
    const std::vector<engine::TexturePtr>* frames = hasData ? nullptr : &EffectFrames(path);
    for (PreBattleUnitItem* u : units) {
        engine::Node* node = unitLayer_->CreateChild("SkillEffect");
        node->SetSize({120, 120});
        node->SetPivot({0.5f, 0.0f});
        engine::AnimationView* view = nullptr;
        if (frames && !frames->empty()) {
            auto* img = node->AddComponent<engine::Image>();
            img->raycastTarget = false;
            auto* anim = node->AddComponent<AnimationController>();
            anim->image = img;
            anim->spriteList = *frames;
            anim->isOverDestory = false;
            anim->JoinBattle(this);
            anim->PlayAnimation(nullptr);
        } else {
            view = node->AddComponent<engine::AnimationView>();
            view->SetTimeScale(0.0f);
            if (!hasData || !view->SetData(path)) view->UseDefaultEffect(colour);
            view->Play("skills_" + std::to_string(it->second), true);
        }
        if (isEnemy) node->SetLocalScale({-1, 1});
        auto* effect = node->AddComponent<PreSkillEffecBase>();
        effect->preSkillEffectGo = node;
        if (view) effect->AttachView(view);
        if (skillData->resultType == enSkillResultType::Damage) {
            effect->SetTargetBattleUnitItemListAndMove(this, caster, u, lifetime);
        } else {
            effect->SetTargetBattleUnitItemList(this, u, lifetime);
        }
    }
}

void BattlePanel::OnSkillName(SkillController& skill) {
    const PreBattleUnitItem* caster = skill.battleUnitBase ? skill.battleUnitBase->battleUnitItem : nullptr;
    if (!skill.skillData || !caster || !drawArt || !numberLayer_) return;
    const std::string path = "BattlePanel/SkillEffectNameImages/" + std::to_string(skill.skillId);
    engine::TexturePtr picture = engine::Resources::LoadPicture(path);
    if (!picture) {
        engine::Log("技能名字图片缺失，施放时不显示名字: " + path);
        return;
    }
    engine::Node* node = numberLayer_->CreateChild("SkillEffectName");
    auto* img = node->AddComponent<engine::Image>();
    img->raycastTarget = false;
    img->SetTexture(picture, path);
    img->SetNativeSize();
    float height = 170.0f;
    if (skill.battleUnitBase->isEnemy()) {
        const auto& inc = enemyItemIncreaseHeightDict();
        const auto found = inc.find(std::to_string(skill.battleUnitBase->GetBattleUnitId()));
        if (found != inc.end()) height += static_cast<float>(found->second);
    }
    auto* effect = node->AddComponent<PreSkillEffecBase>();
    effect->preSkillEffectGo = node;
    effect->SetTargetBattleUnitItem(this, caster, height, 300.0f);
}

void BattlePanel::OnGoldDropped(PreBattleUnitItem& unit, int amount) {
    if (!numberLayer_) return;
    engine::Node* n = numberLayer_->CreateChild("DropingGold");
    n->SetSize({160, 40});
    auto* text = n->AddComponent<engine::Text>(std::to_string(amount), 32);
    text->color = engine::Color::FromRGBA(0xFFD54AFF);
    text->shadow = true;
    n->SetAnchoredPosition({unit.Position().x, unit.Position().y + 120.0f});
    auto* rise = n->AddComponent<PreSkillEffecBase>();
    rise->SetTargetBattleUnitItem(this, nullptr, 200.0f, 400.0f, false);
    rise->SetLifetime(0.5f);
}

// ---- stepping ----

void BattlePanel::RegisterEffect(BattleEffectStepped* effect) {
    effect->steppedBy_ = this;
    effects_.push_back(effect);
}

void BattlePanel::UnregisterEffect(BattleEffectStepped* effect) {
    if (effect->steppedBy_ != this) return;
    effect->steppedBy_ = nullptr;
    const auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it != effects_.end()) *it = nullptr;
    effectsDirty_ = true;
}

void BattlePanel::Update(const engine::FrameTime& time) {
    // The window changed shape: the map is laid again over the new field (no draw is taken).
    if (mapIndex_ >= 0 && FieldSize() != laidFor_) LayMapArt();
    if (!IsRunning()) return;
    inAppUpdate_ = true;
    AdvanceScaled(time.deltaTime);
    inAppUpdate_ = false;
}

void BattlePanel::Step() {
    if (!IsRunning() || IsOver()) return;
    const bool ownFrame = !inAppUpdate_;
    if (ownFrame) engine::Node::SetFrameRunning(true);
    BattleField::Step();
    SyncViews();
    ++steppingEffects_;
    const std::size_t count = effects_.size();
    for (std::size_t i = 0; i < count && i < effects_.size(); ++i) {
        if (BattleEffectStepped* e = effects_[i]) e->StepAnimation(kStep);
    }
    --steppingEffects_;
    if (steppingEffects_ == 0 && effectsDirty_) {
        std::erase(effects_, nullptr);
        effectsDirty_ = false;
    }
    if (ownFrame) {
        engine::Node::SetFrameRunning(false);
        engine::Node::FlushDestroyed();
    }
}

void BattlePanel::SyncViews() {
    for (BattleUnitView* v : views_) {
        v->Sync();
        v->Advance(kStep);
    }
    for (const auto& [shot, node] : shotNodes_) {
        node->SetAnchoredPosition({shot->Position().x, shot->Position().y});
        node->SetRotation(shot->Rotation());
    }
    if (progressFillImage_) progressFillImage_->SetFillAmount(progressFill);
    if (towerBloodValue_) towerBloodValue_->SetFillAmount(defenseTowerGo->Fill());
    for (BossIcon& b : bossBattleUnitIconDict) {
        if (b.dead) continue;
        if (b.boss->IsGone() || b.boss->battleUnitBase->currentBlood <= 0) {
            b.dead = true;
            if (b.icon && drawArt) {
                if (auto* img = b.icon->GetComponent<engine::Image>()) img->SetPicture("BattlePanel/BossDeadIcon");
            }
        }
    }
    // Units higher on the screen go earlier in the layer, every 0.1 s of battle clock.
    if (drawArt && (lastDepthSortStep_ < 0 || StepCount() - lastDepthSortStep_ >= 6)) {
        lastDepthSortStep_ = StepCount();
        SortDepth();
    }
}

void BattlePanel::SortDepth() {
    if (!unitLayer_) return;
    depthScratch_.clear();
    for (const auto& c : unitLayer_->Children()) depthScratch_.emplace_back(c.get(), c->AnchoredPosition().y);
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

// ---- clean-up ----

void BattlePanel::DestoryAllBattleUnitItem() {
    BattleField::DestoryAllBattleUnitItem();
    for (BattleEffectStepped* e : effects_) {
        if (e) e->steppedBy_ = nullptr;
    }
    effects_.clear();
    for (engine::Node* layer : {unitLayer_, bloodLayer_, numberLayer_}) {
        if (layer) layer->DestroyAllChildren();
    }
    views_.clear();
    viewOf_.clear();
    shotNodes_.clear();
    for (BossIcon& b : bossBattleUnitIconDict) {
        if (b.icon) b.icon->Destroy();
    }
    bossBattleUnitIconDict.clear();
}

void BattlePanel::ExitBattle() {
    BattleField::ExitBattle();
    if (Owner()) GetNode().SetActive(false);
}
