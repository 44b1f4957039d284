#include "battle/BattleEffects.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "engine/Log.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"

using engine::Vec2;
using engine::Vec3;

namespace {

float UnitHeight(const PreBattleUnitItem& u) { return u.BodyHeight(); }

Vec2 UnitCentre(const PreBattleUnitItem& u) {
    const Vec3 p = u.Position();
    return {p.x, p.y + UnitHeight(u) * 0.5f};
}

}  // namespace

// ---- projectile ----

PreBallistic::~PreBallistic() {
    if (panel_) panel_->Scheduler().StopAllOn(&host_);
}

bool PreBallistic::Alive(PreBattleUnitItem* unit) const {
    return unit && unit->battleUnitBase && unit->battleUnitBase->isAlive();
}

void PreBallistic::Launch(BattlePanel* panel, PreBattleUnitItem* shooter, PreBattleUnitItem* target) {
    panel_ = panel;
    attackUnitItem = shooter;
    beAttackedBattleUnitItem = target;
    shooterRef_ = engine::NodeRef(&shooter->GetNode());
    targetRef_ = engine::NodeRef(&target->GetNode());
    position_ = shooter->Position() + Vec3(0.0f, 100.0f, 0.0f);
    position_.z = 0.0f;
    goal_ = target->Position();
    GetNode().SetAnchoredPosition({position_.x, position_.y});
    JoinBattle(panel);
    panel->projectilesLaunched += 1;
    panel->Scheduler().Start(Flight(), nullptr, &host_);
}

engine::Routine PreBallistic::Flight() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (hit_) co_return;
        const bool targetThere = static_cast<bool>(targetRef_);
        if (Vec3::Distance(position_, goal_) <= 0.1f) {
            // Arrived: a living target has been touched by now; otherwise the shot is lost here.
            hit_ = true;
            GetNode().Destroy();
            co_return;
        }
        if (targetThere && Alive(beAttackedBattleUnitItem)) goal_ = beAttackedBattleUnitItem->Position();
        const Vec3 to = goal_ - position_;
        const float len = to.Length();
        if (len > 1e-6f) {
            GetNode().SetRotation(std::atan2(to.y, to.x) * 57.29578f);
            const float step = static_cast<float>(moveSpeed) * BattlePanel::kStep;
            position_ = step >= len ? goal_ : position_ + to * (step / len);
        }
        GetNode().SetAnchoredPosition({position_.x, position_.y});
    }
}

void PreBallistic::StepContacts() {
    if (hit_ || !panel_) return;
    auto check = [&](const BattleUnitList& list) {
        for (PreBattleUnitItem* u : list) {
            if (hit_) return;
            const Vec3 p = u->Position();
            const float hw = static_cast<float>(u->HalfWidth());
            bool overlapping = std::abs(position_.x - p.x) <= hw + kRadius;
            if (overlapping) {
                const float h = UnitHeight(*u);
                const float cx = std::clamp(position_.x, p.x - hw, p.x + hw);
                const float cy = std::clamp(position_.y, p.y, p.y + h);
                const float dx = position_.x - cx, dy = position_.y - cy;
                overlapping = dx * dx + dy * dy <= kRadius * kRadius;
            }
            if (!overlapping) {
                if (!touching_.empty()) {
                    const auto it = std::find(touching_.begin(), touching_.end(), u);
                    if (it != touching_.end()) touching_.erase(it);
                }
                continue;
            }
            if (std::find(touching_.begin(), touching_.end(), u) != touching_.end()) continue;  // no new contact
            touching_.push_back(u);
            OnTouch(u);
        }
    };
    check(panel_->teammateBattleUnitItemList);
    check(panel_->enemyBattleUnitItemList);
}

void PreBallistic::OnTouch(PreBattleUnitItem* unit) {
    PreBattleUnitItem* shooter = shooterRef_ ? attackUnitItem : nullptr;
    const BattleUnitList* enemies = nullptr;
    if (shooter) {
        enemies = shooter->enemyBattleUnitItemList;
    } else if (panel_) {
        // The shooter is gone; its side is known from the target's side.
        const auto& heroes = panel_->teammateBattleUnitItemList;
        const bool targetIsHero = beAttackedBattleUnitItem && targetRef_ &&
                                  std::find(heroes.begin(), heroes.end(), beAttackedBattleUnitItem) != heroes.end();
        enemies = targetIsHero ? &panel_->teammateBattleUnitItemList : &panel_->enemyBattleUnitItemList;
    }
    if (!enemies || std::find(enemies->begin(), enemies->end(), unit) == enemies->end()) return;
    PreBattleUnitItem* target = targetRef_ ? beAttackedBattleUnitItem : nullptr;
    if (shooter && target && Alive(target)) {
        shooter->DoAttack(target, shooter->battleUnitBase->GetBattleUnitName() + "-远程普通攻击", -1);
    }
    hit_ = true;
    GetNode().Destroy();
}

// ---- frame animation ----

void AnimationController::PlayAnimation(std::function<void()> callback) {
    doOneLoopOver = std::move(callback);
    if (!image) {
        engine::Log("image组件为空");
        playing_ = false;
        return;
    }
    index_ = 0;
    clock_ = 0;
    playing_ = !spriteList.empty();
    Show();
}

void AnimationController::Show() {
    if (!image || spriteList.empty()) return;
    image->SetTexture(spriteList[static_cast<std::size_t>(index_)]);
    image->SetNativeSize();
}

void AnimationController::StepAnimation(float dt) {
    if (!playing_ || frame <= 0) return;
    const float step = 1.0f / static_cast<float>(frame);
    clock_ += dt;
    while (playing_ && clock_ >= step) {
        clock_ -= step;
        if (index_ + 1 < static_cast<int>(spriteList.size())) {
            ++index_;
            Show();
        } else if (isLoop) {
            index_ = 0;
            Show();
        } else {
            playing_ = false;
            if (isOverDestory) GetNode().Destroy();
            else GetNode().SetActive(false);
            if (doOneLoopOver) doOneLoopOver();
        }
    }
}

// ---- skill effects ----

void PreSkillEffecBase::SetTargetBattleUnitItemList(BattlePanel* panel, PreBattleUnitItem* unit, float lifetime) {
    panel_ = panel;
    unit_ = unit;
    unitRef_ = engine::NodeRef(unit ? &unit->GetNode() : nullptr);
    mode_ = Mode::Stay;
    life_ = lifetime;
    if (unit) position_ = UnitCentre(*unit) - Vec2(0, 60);
    GetNode().SetAnchoredPosition(position_);
    JoinBattle(panel);
}

void PreSkillEffecBase::SetTargetBattleUnitItemListAndMove(BattlePanel* panel, PreBattleUnitItem* caster,
                                                           PreBattleUnitItem* unit, float lifetime) {
    panel_ = panel;
    unit_ = unit;
    unitRef_ = engine::NodeRef(unit ? &unit->GetNode() : nullptr);
    mode_ = Mode::Fly;
    life_ = lifetime;
    position_ = caster ? Vec2(caster->Position().x, caster->Position().y) : Vec2{};
    GetNode().SetAnchoredPosition(position_);
    JoinBattle(panel);
}

void PreSkillEffecBase::SetTargetBattleUnitItem(BattlePanel* panel, PreBattleUnitItem* unit, float height, float speed,
                                                bool grow) {
    panel_ = panel;
    unit_ = unit;
    unitRef_ = engine::NodeRef(unit ? &unit->GetNode() : nullptr);
    mode_ = Mode::Rise;
    life_ = 1.0f;
    riseLeft_ = height;
    riseSpeed_ = panel && panel->gameSpeed > 1.0f ? speed / panel->gameSpeed : speed;
    grow_ = grow;
    fullScale_ = GetNode().LocalScale();
    position_ = GetNode().AnchoredPosition();
    offset_ = {0, 0};
    if (grow_) GetNode().SetLocalScale(fullScale_ * 0.5f);
    if (unit) GetNode().SetAnchoredPosition(UnitCentre(*unit) + Vec2(0, 60));
    JoinBattle(panel);
}

void PreSkillEffecBase::StepAnimation(float dt) {
    if (GetNode().IsDestroyed()) return;
    if (view_) view_->Advance(dt);
    age_ += dt;
    const bool unitGone = unit_ && !unitRef_;
    if (age_ + 1e-6f >= life_ || (unitGone && mode_ != Mode::Rise)) {
        GetNode().Destroy();
        return;
    }
    switch (mode_) {
        case Mode::Stay:
            if (unit_) position_ = UnitCentre(*unit_) - Vec2(0, 60);
            break;
        case Mode::Fly: {
            const Vec2 goal = UnitCentre(*unit_) - Vec2(0, 60);
            const Vec2 to = goal - position_;
            const float len = to.Length();
            const float step = static_cast<float>(moveSpeed) * dt;
            position_ = len <= step ? goal : position_ + to * (step / len);
            break;
        }
        case Mode::Rise: {
            const float rise = std::min(riseLeft_, riseSpeed_ * dt);
            riseLeft_ -= rise;
            offset_.y += rise;
            if (grow_) {
                const float t = std::min(1.0f, age_);
                GetNode().SetLocalScale(fullScale_ * (0.5f + 0.5f * t));
            }
            const Vec2 base = unit_ && !unitGone ? UnitCentre(*unit_) + Vec2(0, 60) : position_;
            GetNode().SetAnchoredPosition(base + offset_);
            return;
        }
    }
    GetNode().SetAnchoredPosition(position_);
}
