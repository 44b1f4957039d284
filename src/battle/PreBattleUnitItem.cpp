#include "battle/PreBattleUnitItem.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleEffects.h"
#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/SkillController.h"
#include "battle/UnitLooks.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"

using engine::Vec3;

namespace {

const std::string kIdle(GameDatas::IdleAnimationName);
const std::string kMove(GameDatas::MoveAnimationName);
const std::string kAttack(GameDatas::AttackAnimationName);
const std::string kDie(GameDatas::DieAnimationName);

float Distance3(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

PreBattleUnitItem::PreBattleUnitItem() = default;

PreBattleUnitItem::~PreBattleUnitItem() { StopAllUnitRoutines(); }

void PreBattleUnitItem::Build(BattlePanel* panel) {
    panel_ = panel;
    JoinBattle(panel);
    engine::Node& self = GetNode();
    self.SetSize({60, 150});
    self.SetPivot({0.5f, 0.0f});
    engine::Node* body = self.CreateChild("BattleUnitAnimation");
    body->SetSize({60, 150});
    body->SetPivot({0.5f, 0.0f});
    skeletonView = body->AddComponent<engine::AnimationView>();
    skeletonView->SetTimeScale(0.0f);  // the field moves animation time in its own steps

    engine::Node* layer = panel->BloodLayer() ? panel->BloodLayer() : &self;
    bloodBar = layer->CreateChild("BloodBar");
    bloodBar->SetSize({104, 12});
    auto* bg = bloodBar->AddComponent<engine::Image>();
    bg->color = engine::Color::FromRGBA(0x141B28E6);
    bg->raycastTarget = false;
    engine::Node* fill = bloodBar->CreateChild("BloodValue");
    fill->SetSize({100, 8});
    bloodValue = fill->AddComponent<engine::Image>();
    bloodValue->fillMethod = engine::FillMethod::Horizontal;
    bloodValue->raycastTarget = false;
    if (panel->drawArt) {
        buffGridTransform = bloodBar->CreateChild("BuffGrid");
        buffGridTransform->SetAnchoredPosition({0, 18});
    }
}

PreBattleUnitItem::Totals& PreBattleUnitItem::Stats() {
    static Totals scratch;
    if (!panel_ || statsIndex_ < 0 || static_cast<std::size_t>(statsIndex_) >= panel_->unitTotals.size()) return scratch;
    return panel_->unitTotals[static_cast<std::size_t>(statsIndex_)];
}

bool PreBattleUnitItem::IsShown() const { return Owner() && GetNode().ActiveInHierarchy(); }

const std::string& PreBattleUnitItem::AnimationName() const {
    static const std::string kNone;
    return skeletonView ? skeletonView->CurrentAnimation() : kNone;
}

void PreBattleUnitItem::SetPosition(Vec3 p) {
    position_ = p;
    if (Owner()) {
        GetNode().SetAnchoredPosition({p.x, p.y});
        GetNode().SetZ(p.z);
    }
    // The bar keeps its offset from a living unit (it stays where it was while the unit dies).
    if (bloodBar && !dying_) bloodBar->SetAnchoredPosition({p.x + barOffset_.x, p.y + barOffset_.y});
}

float PreBattleUnitItem::Facing() const {
    if (!skeletonView) return 1.0f;
    return skeletonView->GetNode().LocalScale().x < 0 ? -1.0f : 1.0f;
}

void PreBattleUnitItem::SetData(std::unique_ptr<BattleUnitBase> controller, BattleUnitList* teammates,
                                BattleUnitList* enemies) {
    battleUnitBase = std::move(controller);
    teammateBattleUnitItemList = teammates;
    enemyBattleUnitItemList = enemies;
    BattleUnitBase& base = *battleUnitBase;
    statsIndex_ = static_cast<int>(panel_->unitTotals.size());
    panel_->unitTotals.push_back({base.isHero(), base.GetBattleUnitId(), base.GetBattleUnitName()});

    // Body: the unit's animation data when it has some, else the built-in figure in its colours.
    const std::string dataPath = base.GetSkeletonData();
    const bool hasData = skeletonView->SetData(dataPath);
    engine::FigureAppearance look;
    const auto id = static_cast<std::uint32_t>(base.GetBattleUnitId());
    if (base.isHero()) {
        look = unitlooks::HeroLook(static_cast<int>(id), base.GetBattleUnitType());
    } else {
        look.primary = engine::Color::FromRGBA(id % 2 ? 0x8A2E3AFF : 0x5A3A6EFF);
        look.secondary = engine::Color::FromRGBA(0x2A1E28FF);
        look.accent = engine::Color::FromRGBA(0xC0392BFF);
        look.metal = engine::Color::FromRGBA(0x6E7680FF);
        look.skin = engine::Color::FromRGBA(0x9FB5A0FF);
        look.glow = engine::Color::FromRGBA(0xFF6A4AFF);
        look.weapon = base.GetBattleUnitType() == enBattleUnitType::Long ? engine::WeaponKind::Bow : engine::WeaponKind::Axe;
        auto* enemy = static_cast<EnemyBattleUnitController*>(&base);
        if (enemy->isEnemyBoss()) look.size = 1.8f;
    }
    if (!hasData) skeletonView->SetAppearance(look);

    baseScale_ = 1.0f;
    if (base.isEnemy()) {
        auto* enemy = static_cast<EnemyBattleUnitController*>(&base);
        if (panel_->IsDungeons() && panel_->GetDungeonsType() == enDungeonsType::HeroDungeons &&
            enemy->GetBattleUnitId() > 24) {
            baseScale_ *= 2.0f;
        }
        if (enemy->isEnemyBoss() && (enemy->GetBattleUnitId() == 12 || enemy->GetBattleUnitId() == 16)) {
            baseScale_ *= 0.5f;
        }
        SkeletonFlipByX(false);
    } else {
        SkeletonFlipByX(true);
    }

    ChangeAnimation(kIdle, true, nullptr);

    // Blood bar: above the figure, plus the per-figure extra height; enemies show theirs once hit.
    const std::string dataName = hasData ? dataPath.substr(dataPath.rfind('/') + 1) : std::string("2");
    const auto& inc = BattlePanel::enemyItemIncreaseHeightDict();
    const auto it = inc.find(dataName);
    const float extra = 50.0f + (it != inc.end() ? static_cast<float>(it->second) : 0.0f);
    const float figureTop = skeletonView->FigureHeight() * baseScale_;
    barOffset_ = {0.0f, figureTop + extra - 20.0f};
    if (base.isEnemy()) {
        auto* enemy = static_cast<EnemyBattleUnitController*>(&base);
        if (enemy->isEnemyBoss()) bloodBar->SetLocalScale({2.5f, 2.5f});
        bloodBar->SetActive(false);
    }
    if (panel_->drawArt) {
        bloodValue->SetPicture(base.isEnemy() ? "BattlePanel/EnemyBattleUnitBloodValue"
                                              : "BattlePanel/HeroBattleUnitBloodValue");
    }
    bloodValue->color = base.GetBloodColor();
    bloodBar->SetAnchoredPosition({position_.x + barOffset_.x, position_.y + barOffset_.y});
    RefreshBloodValue();

    halfWidth_ = base.GetHalfWidth();
    bodyHeight_ = std::max(40.0f, skeletonView->FigureHeight() * baseScale_);
    StartUnitRoutine(UnitRoutine());
    ChangeAnimation(kMove, true, nullptr);
}

// ---- routines ----

engine::RoutineHandle PreBattleUnitItem::StartUnitRoutine(engine::Routine routine) {
    if (!panel_ || dying_) return {};
    return panel_->Scheduler().Start(std::move(routine), nullptr, &host_);
}

void PreBattleUnitItem::StopAllUnitRoutines() {
    if (panel_) panel_->Scheduler().StopAllOn(&host_);
}

engine::Routine PreBattleUnitItem::UnitRoutine() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (dying_ || panel_->IsOver()) co_return;
        BattleUnitBase& base = *battleUnitBase;
        const float dTower = Distance3(panel_->towerPosition, position_);
        const float dAttack = base.GetBattleUnitAttackDistance();

        if (const auto* stuns = buffDict.find(enBuffType::Stun)) {
            const std::size_t n = stuns->size();
            for (std::size_t i = 0; i < n; ++i) co_await engine::NextFrame();
        }

        if (const auto* damages = buffDict.find(enBuffType::Damage)) {
            for (const auto& b : *damages) {
                base.currentBlood = std::max(0, base.currentBlood - BattleTruncate(b->buffValue));
            }
            RefreshBloodValue();
            if (base.currentBlood <= 0) {
                ResolveLethal();
                if (dying_) co_return;
            }
        }
        if (const auto* cures = buffDict.find(enBuffType::Cure)) {
            for (const auto& b : *cures) {
                // A negative value (a debuff) takes blood like a Damage buff: never below 0.
                base.currentBlood = std::max(0, base.currentBlood + BattleTruncate(b->buffValue));
                const int max = base.GetBattleUnitMaxBlood();
                if (base.currentBlood > max) base.currentBlood = max;
            }
            RefreshBloodValue();
            if (base.currentBlood <= 0) {
                ResolveLethal();
                if (dying_) co_return;
            }
        }

        if (enemyBattleUnitItemList->empty()) {
            if (base.isHero()) {
                auto* hero = static_cast<HeroBattleUnitController*>(&base);
                const int slot = hero->playerHeroData->arrayingPositionId;
                if (!panel_->areaList.empty()) {
                    const std::size_t index = static_cast<std::size_t>(std::max(0, slot)) % panel_->areaList.size();
                    MoveToTarget(panel_->areaList[index], true, true);
                }
            } else if (dTower <= dAttack) {
                AttackToDefenseTower();
            } else {
                MoveToTarget(panel_->towerPosition, false, false);
            }
            continue;
        }

        const int m = SortEnemyBattleUnitItemList();
        if (dAttack >= static_cast<float>(m)) {
            const double now = panel_->Now();
            if (now - base.lastAttackTime + 1e-6 >= static_cast<double>(base.GetBattleUnitAttackSpeed())) {
                panel_->PlaySound(enSoundType::Ptgj);
                base.lastAttackTime = now;
                isAttackOver_ = false;
                ++Stats().attacks;
                ChangeAnimation(kAttack, false, [this] {
                    isAttackOver_ = true;
                    if (battleUnitBase && battleUnitBase->isAlive()) ChangeAnimation(kIdle, true, nullptr);
                });
                co_await engine::WaitSeconds(0.5f);
                if (base.isAlive() && !dying_) AttackToTargetList(GetAttackTargetList());
                if (dying_) co_return;
                while (!isAttackOver_) co_await engine::EndOfFrame();
            }
        } else {
            MoveToTarget(enemyBattleUnitItemList->front()->Position(), false, false);
        }
    }
}

// ---- animation and facing ----

void PreBattleUnitItem::ChangeAnimation(const std::string& name, bool loop, std::function<void()> callback) {
    if (!skeletonView) return;
    if (skeletonView->CurrentAnimation() == name) return;
    skeletonView->Play(name, loop);
    if (callback) {
        if (!completionHooked_) {
            completionHooked_ = true;
            skeletonView->OnComplete().AddListener([this](const std::string&) { RunCompletionCallbacks(); });
        }
        completionCallbacks_.push_back(std::move(callback));
    }
}

void PreBattleUnitItem::RunCompletionCallbacks() {
    const std::size_t count = completionCallbacks_.size();
    for (std::size_t i = 0; i < count && i < completionCallbacks_.size(); ++i) completionCallbacks_[i]();
}

void PreBattleUnitItem::SkeletonFlipByX(bool right) {
    if (!skeletonView) return;
    const float s = std::abs(baseScale_);
    skeletonView->GetNode().SetLocalScale({right ? s : -s, s});
}

void PreBattleUnitItem::FaceToEnemy(const PreBattleUnitItem* target) {
    if (!target) return;
    if (target->position_.x > position_.x) SkeletonFlipByX(true);
    else if (target->position_.x < position_.x) SkeletonFlipByX(false);
}

void PreBattleUnitItem::StepAnimation(float dt) {
    if (skeletonView && !GetNode().IsDestroyed()) skeletonView->Advance(dt);
}

// ---- targets ----

float PreBattleUnitItem::CentreDistance(const PreBattleUnitItem& other) const {
    return Distance3(position_, other.position_);
}

int PreBattleUnitItem::EdgeDistance(const PreBattleUnitItem& other) const {
    return static_cast<int>(CentreDistance(other)) - halfWidth_ - other.halfWidth_;
}

int PreBattleUnitItem::SortEnemyBattleUnitItemList() {
    BattleUnitList& list = *enemyBattleUnitItemList;
    if (list.empty()) return 0;
    if (list.size() == 1) return EdgeDistance(*list.front());
    sortScratch_.clear();
    sortScratch_.reserve(list.size());
    for (PreBattleUnitItem* u : list) sortScratch_.emplace_back(EdgeDistance(*u), u);
    // Insertion sort: stable, no allocation, and fast on the nearly sorted list it usually gets.
    for (std::size_t i = 1; i < sortScratch_.size(); ++i) {
        const auto item = sortScratch_[i];
        std::size_t j = i;
        while (j > 0 && sortScratch_[j - 1].first > item.first) {
            sortScratch_[j] = sortScratch_[j - 1];
            --j;
        }
        sortScratch_[j] = item;
    }
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = sortScratch_[i].second;
    return sortScratch_.front().first;
}

BattleUnitList PreBattleUnitItem::GetAttackTargetList() const {
    int n = 1;
    if (const auto* multi = buffDict.find(enBuffType::MulTarget)) {
        n = 0;
        for (const auto& b : *multi) n += BattleTruncate(b->buffValue);
    }
    BattleUnitList out;
    const BattleUnitList& list = *enemyBattleUnitItemList;
    for (int i = 0; i < n && static_cast<std::size_t>(i) < list.size(); ++i) {
        PreBattleUnitItem* u = list[static_cast<std::size_t>(i)];
        if (u->battleUnitBase->isDie()) continue;
        out.push_back(u);
    }
    return out;
}

void PreBattleUnitItem::AttackToTargetList(const BattleUnitList& targets) {
    for (PreBattleUnitItem* t : targets) {
        if (!t->battleUnitBase->isAlive()) continue;
        FaceToEnemy(t);
        if (battleUnitBase->GetBattleUnitType() == enBattleUnitType::Long) {
            engine::Node* node = panel_->UnitLayer()->CreateChild("Ballistic");
            auto* shot = node->AddComponent<PreBallistic>();
            if (panel_->drawArt) {
                node->SetSize({48, 16});
                auto* img = node->AddComponent<engine::Image>();
                img->raycastTarget = false;
                img->SetPicture("BattlePanel/BattleUnitBallistic/" + std::to_string(battleUnitBase->GetBattleUnitId()));
                if (img->HasPicture()) img->SetNativeSize();
            }
            shot->Launch(panel_, this, t);
        } else {
            DoAttack(t, battleUnitBase->GetBattleUnitName() + "-近战普通攻击", -1);
        }
    }
}

bool PreBattleUnitItem::AttackToDefenseTower() {
    BattleUnitBase& base = *battleUnitBase;
    const double now = panel_->Now();
    if (now - base.lastAttackTime + 1e-6 < static_cast<double>(base.GetBattleUnitAttackSpeed())) return false;
    panel_->PlaySound(enSoundType::Ptgj);
    base.lastAttackTime = now;
    ++Stats().towerHits;
    if (panel_->defenseTowerGo) panel_->defenseTowerGo->DoBeAttacked();
    return true;
}

void PreBattleUnitItem::MoveToTarget(Vec3 place, bool speedUp, bool isFormationArea) {
    if (isFormationArea && Distance3(place, position_) <= 100.0f) {
        SetPosition(place);
        SkeletonFlipByX(true);
        ChangeAnimation(kIdle, true, nullptr);
        return;
    }
    float v = battleUnitBase->GetBattleUnitMoveSpeed();
    Vec3 dir{};
    const Vec3 to = place - position_;
    const float len = to.Length();
    if (len > 1e-5f) dir = to * (1.0f / len);
    for (PreBattleUnitItem* mate : *teammateBattleUnitItemList) {
        if (mate == this) continue;
        const Vec3 away = position_ - mate->position_;
        const float d2 = away.x * away.x + away.y * away.y + away.z * away.z;
        if (d2 >= separationDistance * separationDistance || d2 <= 0.0f) continue;
        const float d = std::sqrt(d2);
        dir = dir + away * (1.0f / d) * (separationStrength / d);
    }
    ChangeAnimation(kMove, true, nullptr);
    SkeletonFlipByX(place.x > position_.x);
    if (speedUp) v *= moveSpeedScale;
    const float dl = dir.Length();
    if (dl < 1e-5f) return;
    SetPosition(position_ + dir * (v * BattlePanel::kStep / dl));
}

// ---- hits and heals ----

void PreBattleUnitItem::DoAttack(PreBattleUnitItem* target, const std::string& /*label*/, int damage) {
    BattleUnitBase& base = *battleUnitBase;
    if (base.isDie() || !target) return;
    const bool basic = damage == -1;
    if (basic) damage = base.GetBattleUnitAttack();
    const bool critical = CommonFunctions::RandomHit(static_cast<double>(base.GetBattleUnitCriticalProb()));
    if (critical) {
        damage += BattleTruncate(base.GetBattleUnitCriticalDamage() * static_cast<float>(damage));
    }
    const int taken = target->DoBeAttacked(damage, critical);
    Stats().damage += taken;
    if (basic) {
        const float factor = base.BuffSum(enBuffType::Restore) + base.GetBattleUnitAttackRestoreBlood();
        const int heal = BattleTruncate(factor * static_cast<float>(taken));
        if (heal > 0) {
            const int before = base.currentBlood;
            DoBeCured(heal);
            Stats().healing += base.currentBlood - before;
        }
    }
}

int PreBattleUnitItem::DoBeAttacked(int damage, bool critical) {
    BattleUnitBase& base = *battleUnitBase;
    if (base.currentBlood <= 0) return 0;
    if (const auto* reductions = buffDict.find(enBuffType::DecreasesDamage)) {
        for (const auto& b : *reductions) {
            damage = std::max(1, damage - BattleTruncate(b->buffValue * static_cast<float>(damage)));
        }
    }
    if (base.isEnemy() && bloodBar && !hasBeenHit_) {
        hasBeenHit_ = true;
        bloodBar->SetActive(true);
    }
    base.currentBlood -= damage;
    RefreshBloodValue();
    if (IsShown()) {
        panel_->ShowNumberText(*this, "-" + std::to_string(damage),
                               critical ? enBattleTextType::CriticalDamage : enBattleTextType::Damage);
    }
    if (base.HasBuff(enBuffType::Invincible)) {
        if (base.currentBlood < 1) base.currentBlood = 1;
        RefreshBloodValue();
    } else if (base.currentBlood <= 0) {
        ResolveLethal();
    }
    return damage;
}

void PreBattleUnitItem::ResolveLethal() {
    BattleUnitBase& base = *battleUnitBase;
    if (base.HasBuff(enBuffType::Invincible)) {
        if (base.currentBlood < 1) base.currentBlood = 1;
        RefreshBloodValue();
        return;
    }
    if (base.currentBlood > 0) return;
    if (base.HasBuff(enBuffType::Revive)) {
        base.currentBlood = base.GetBattleUnitMaxBlood();
        RefreshBloodValue();
        return;
    }
    StartDying();
}

void PreBattleUnitItem::StartDying() {
    if (dying_) return;
    dying_ = true;
    StopAllUnitRoutines();
    ChangeAnimation(kDie, false, [this] { HandleDie(); });
}

void PreBattleUnitItem::DoBeCured(int amount) {
    BattleUnitBase& base = *battleUnitBase;
    if (base.currentBlood <= 0) return;
    base.currentBlood += amount;
    const int max = base.GetBattleUnitMaxBlood();
    if (base.currentBlood > max) base.currentBlood = max;
    if (IsShown()) panel_->ShowNumberText(*this, "+" + std::to_string(amount), enBattleTextType::Cure);
    RefreshBloodValue();
    // A negative amount (a cure turned against its bearer) that empties the blood is a lethal hit.
    if (base.currentBlood <= 0) {
        base.currentBlood = 0;
        ResolveLethal();
    }
}

void PreBattleUnitItem::HandleDie() {
    if (!dying_ || !Owner() || GetNode().IsDestroyed()) return;
    BattlePanel* panel = panel_;
    Stats().died = true;
    std::erase(*teammateBattleUnitItemList, this);
    if (battleUnitBase->isEnemy()) {
        auto* enemy = static_cast<EnemyBattleUnitController*>(battleUnitBase.get());
        if (panel->IsDungeons() && panel->GetDungeonsType() == enDungeonsType::GoldDungeons && !enemy->isEnemyBoss() &&
            panel->dungeonsData && !panel->dungeonsData->dungeonsDropDataList.empty() && panel->NumberLayer()) {
            engine::Node* n = panel->NumberLayer()->CreateChild("DropingGold");
            n->SetSize({160, 40});
            auto* text = n->AddComponent<engine::Text>(
                std::to_string(panel->dungeonsData->dungeonsDropDataList.front().droppedItemNum()), 32);
            text->color = engine::Color::FromRGBA(0xFFD54AFF);
            text->shadow = true;
            n->SetAnchoredPosition({position_.x, position_.y + 120.0f});
            auto* rise = n->AddComponent<PreSkillEffecBase>();
            rise->SetTargetBattleUnitItem(panel, nullptr, 200.0f, 400.0f, false);
            rise->SetLifetime(0.5f);
        }
        panel->killedEnemySumCount += 1;
        panel->DoDungeonsBattleOver(panel->battleResultData, panel->battlePara);
        if (panel->IsCreateAllEnemyComplete() && panel->enemyBattleUnitItemList.empty() && !panel->IsOver()) {
            if (panel->IsGameLevel()) {
                panel->PlaySound(enSoundType::Cj006);
            } else {
                panel->battleResultData.battleStar = 0;
                panel->PlaySound(enSoundType::Cj004);
            }
            panel->DoGameOver();
        }
    }
    if (bloodBar) {
        bloodBar->Destroy();
        bloodBar = nullptr;
    }
    GetNode().Destroy();
}

// ---- bar and flags ----

void PreBattleUnitItem::RefreshBloodValue() {
    if (!bloodValue || !battleUnitBase) return;
    const int max = battleUnitBase->GetBattleUnitMaxBlood();
    bloodValue->SetFillAmount(static_cast<float>(battleUnitBase->currentBlood) / static_cast<float>(max));
}

void PreBattleUnitItem::RefreshBuffFlg() {
    if (!buffGridTransform) return;
    buffGridTransform->DestroyAllChildren();
    float x = -static_cast<float>(buffDict.size() - 1) * (buffWidth + 4) * 0.5f;
    for (const auto& [type, list] : buffDict) {
        engine::Node* flag = buffGridTransform->CreateChild("BuffFlg");
        flag->SetSize({static_cast<float>(buffWidth), static_cast<float>(buffHeight)});
        flag->SetAnchoredPosition({x, 0});
        engine::Node* pic = flag->CreateChild("BuffImage");
        pic->SetSize({static_cast<float>(buffWidth), static_cast<float>(buffHeight)});
        auto* img = pic->AddComponent<engine::Image>();
        img->raycastTarget = false;
        img->SetPicture("BuffImages/" + std::to_string(static_cast<int>(type)));
        x += buffWidth + 4;
    }
}
