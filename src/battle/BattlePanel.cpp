#include "battle/BattlePanel.h"

#include <algorithm>
#include <cmath>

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

void BattlePanel::OnDetach() { Scheduler().StopAll(); }

void BattlePanel::BuildLayers() {
    if (unitLayer_) return;
    engine::Node& root = GetNode();
    root.SetSize(canvasSize);
    mapLayer_ = MakeLayer(root, "MapLayer", canvasSize);
    unitLayer_ = MakeLayer(root, "UnitLayer", canvasSize);
    bloodLayer_ = MakeLayer(root, "BloodLayer", canvasSize);
    numberLayer_ = MakeLayer(root, "NumberLayer", canvasSize);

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
    progressBar_->SetAnchoredPosition({0, canvasSize.y / 2 - 60});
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
    }
    if (frames.empty()) engine::Log("技能特效的帧图片缺失，改用内置特效: " + path);
    return effectFrameCache_.emplace(path, std::move(frames)).first->second;
}

// ---- map ----

void BattlePanel::GenerateMap(int index) {
    const int i = ((index % numOfMaps) + numOfMaps) % numOfMaps;
    const std::string folder = "MapItemImages/" + std::to_string(i);
    if (mapLayer_) {
        std::vector<engine::Node*> old;
        for (const auto& c : mapLayer_->Children()) {
            if (c.get() != towerNode_) old.push_back(c.get());
        }
        for (engine::Node* n : old) n->Destroy();
    }
    const int W = screenWidth, H = screenHeight;
    engine::TexturePtr bg, decorations[10], prospect, vision, surface;
    if (drawArt) {
        bg = engine::Resources::LoadPicture(folder + "/ItemBg");
        for (int n = 0; n < 10; ++n)
            decorations[n] = engine::Resources::LoadPicture(folder + "/Item" + std::to_string(n));
        prospect = engine::Resources::LoadPicture(folder + "/ProspectLayer");
        vision = engine::Resources::LoadPicture(folder + "/VisionLayer");
        surface = engine::Resources::LoadPicture(folder + "/SurfaceLayer");
    }
    auto tile = [&](const char* name, const engine::TexturePtr& tex, Vec2 at, Vec2 size) -> engine::Node* {
        if (!drawArt || !mapLayer_) return nullptr;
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
    // Layer offsets from the layers' picture heights.
    const int hP = prospect ? prospect->Height() : 0;
    const int hV = vision ? vision->Height() : 0;
    int a = H / 2 - hP / 2, b = H / 2 - hV / 2;
    if (H != 0 && W / H > 1.5) {
        a += 10;
        b += 10;
    }
    // Ground tiles first, then the far layer, the surface, the decorations and the near layer.
    for (int x = -W / 2; x < W / 2 + 128; x += 128) {
        for (int y = -H / 2; y < H / 2 + 128; y += 128) {
            if (bg) tile("ItemBg", bg, {static_cast<float>(x), static_cast<float>(y)}, native(bg));
        }
    }
    if (vision) {
        const float w = static_cast<float>(W);
        tile("VisionLayer", vision, {0, static_cast<float>(b)},
             {w, w * static_cast<float>(vision->Height()) / static_cast<float>(vision->Width())});
    }
    if (surface) {
        const float h = static_cast<float>(H + 50);
        tile("SurfaceLayer", surface, {0, 0},
             {h * static_cast<float>(surface->Width()) / static_cast<float>(surface->Height()), h});
    }
    DrawDecorations(CosmeticRandom(), [&](int which, int x, int y) {
        if (drawArt && decorations[which]) {
            tile("Item", decorations[which], {static_cast<float>(x), static_cast<float>(y)},
                 native(decorations[which]));
        }
    });
    if (prospect) {
        const float w = static_cast<float>(W);
        tile("ProspectLayer", prospect, {0, static_cast<float>(-a)},
             {w, w * static_cast<float>(prospect->Height()) / static_cast<float>(prospect->Width())});
    }
    if (towerNode_) towerNode_->SetAsLastSibling();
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
