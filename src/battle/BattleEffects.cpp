/*
 * Moves the effect pictures of a battle by the time steps handed to them, so they keep pace with
 * the battle clock. A skill effect is set up by one of its target methods, which picks a mode and
 * joins the panel; StepAnimation then ages it, places it and destroys its node at the end of its
 * lifetime. A frame animation turns the same steps into picture changes, but PlayAnimation does
 * not join a panel, so its caller has to do that separately.
 */
#include "battle/BattleEffects.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePanel.h"
#include "battle/PreBattleUnitItem.h"
#include "engine/Log.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"

using engine::Vec2;
using engine::Vec3;

namespace {

Vec2 UnitCentre(const PreBattleUnitItem& u) {
    const Vec3 p = u.Position();
    return {p.x, p.y + u.BodyHeight() * 0.5f};
}

}  // namespace

// ---- stepping ----

BattleEffectStepped::~BattleEffectStepped() { LeaveBattle(); }

void BattleEffectStepped::JoinBattle(BattlePanel* panel) {
    // Joining the same panel again changes nothing, and a null panel leaves the current membership
    // as it is. Otherwise the old panel is left first, so the effect is not stepped by two panels.
    if (steppedBy_ == panel || !panel) return;
    LeaveBattle();
    panel->RegisterEffect(this);
}

void BattleEffectStepped::LeaveBattle() {
    if (steppedBy_) steppedBy_->UnregisterEffect(this);
}

// ---- frame animation ----

void AnimationController::PlayAnimation(std::function<void()> callback) {
    doOneLoopOver = std::move(callback);
    if (!image) {
        engine::Log("帧动画没有可显示的图片组件");
        playing_ = false;
        return;
    }
    index_ = 0;
    clock_ = 0;
    // With an empty list nothing plays, so StepAnimation returns early and the callback is not
    // run.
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
    // One long step can pass several pictures: at 6 frames a second, a dt of 0.5 moves on three.
    // The playing_ test stops the loop once the last picture has had its full time.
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
            if (isOverDestory)
                GetNode().Destroy();
            else
                GetNode().SetActive(false);
            if (doOneLoopOver) doOneLoopOver();
        }
    }
}

// ---- skill effects ----

void PreSkillEffecBase::Follow(BattlePanel* panel, const PreBattleUnitItem* unit) {
    panel_ = panel;
    unit_ = unit;
}

bool PreSkillEffecBase::UnitGone() const { return unit_ && unit_->IsGone(); }

void PreSkillEffecBase::SetTargetBattleUnitItemList(BattlePanel* panel, const PreBattleUnitItem* unit, float lifetime) {
    Follow(panel, unit);
    mode_ = Mode::Stay;
    life_ = lifetime;
    if (unit) position_ = UnitCentre(*unit) - Vec2(0, 60);
    GetNode().SetAnchoredPosition(position_);
    JoinBattle(panel);
}

void PreSkillEffecBase::SetTargetBattleUnitItemListAndMove(BattlePanel* panel, const PreBattleUnitItem* caster,
                                                           const PreBattleUnitItem* unit, float lifetime) {
    Follow(panel, unit);
    mode_ = Mode::Fly;
    life_ = lifetime;
    position_ = caster ? Vec2(caster->Position().x, caster->Position().y) : Vec2{};
    GetNode().SetAnchoredPosition(position_);
    JoinBattle(panel);
}

void PreSkillEffecBase::SetTargetBattleUnitItem(BattlePanel* panel, const PreBattleUnitItem* unit, float height,
                                                float speed, bool grow) {
    Follow(panel, unit);
    mode_ = Mode::Rise;
    life_ = 1.0f;
    riseLeft_ = height;
    // Battle time runs faster at higher game speed, so the rise is slowed to match: a speed of 120
    // at game speed 2 becomes 60 per battle second.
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
    const bool unitGone = UnitGone();
    // The small tolerance keeps rounding in the summed steps from costing one extra step. Losing
    // the unit ends Stay and Fly at once, while Rise plays out its time.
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
            // Landing on the goal when it is within reach avoids overshooting, and also avoids
            // dividing by zero when the distance is 0.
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
            // Rise has already placed the node from base and offset; the shared placement below
            // would put it back at position_.
            return;
        }
    }
    GetNode().SetAnchoredPosition(position_);
}
