// The moving pictures of a battle that are not units: the projectile of a ranged basic attack (the only
// one that changes the battle), skill effects and the skill-name picture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/BattleStepped.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Texture.h"

class PreBattleUnitItem;
class BattlePanel;

namespace engine {
class AnimationView;
class Image;
}  // namespace engine

// Flies from the shooter to its target at 800 layout units per second and deals the hit when it
// touches a unit of the shooter's enemy list (always to its own target).
class PreBallistic : public BattleStepped {
public:
    static constexpr int moveSpeed = 800;
    static constexpr float kRadius = 12.0f;  // contact shape: a circle around the projectile

    PreBattleUnitItem* attackUnitItem = nullptr;
    PreBattleUnitItem* beAttackedBattleUnitItem = nullptr;
    ~PreBallistic() override;

    // Places the projectile at the shooter (raised by 100) and starts its flight.
    void Launch(BattlePanel* panel, PreBattleUnitItem* shooter, PreBattleUnitItem* target);
    void StepContacts() override;
    engine::Vec3 Position() const { return position_; }
    bool HasHit() const { return hit_; }
    const char* TypeName() const override { return "PreBallistic"; }

private:
    engine::Routine Flight();
    engine::RoutineHost host_;
    void OnTouch(PreBattleUnitItem* unit);
    bool Alive(PreBattleUnitItem* unit) const;

    BattlePanel* panel_ = nullptr;
    engine::NodeRef shooterRef_;
    engine::NodeRef targetRef_;
    engine::Vec3 position_{};
    engine::Vec3 goal_{};
    bool hit_ = false;
    std::vector<const PreBattleUnitItem*> touching_;
};

// A frame-by-frame picture animation on the battle clock.
class AnimationController : public BattleStepped {
public:
    engine::Image* image = nullptr;
    std::vector<engine::TexturePtr> spriteList;
    int frame = 6;
    bool isLoop = true;
    bool isOverDestory = true;
    std::function<void()> doOneLoopOver;

    void PlayAnimation(std::function<void()> callback);
    void StepAnimation(float dt) override;
    const char* TypeName() const override { return "AnimationController"; }

private:
    void Show();
    bool playing_ = false;
    int index_ = 0;
    float clock_ = 0;
};

// A skill effect copy: follows a unit (damage skills fly to it) or sits on it; destroyed after its
// lifetime. Also used for the rising name picture.
class PreSkillEffecBase : public BattleStepped {
public:
    static constexpr int kMoveSpeed = 800;
    engine::Node* preSkillEffectGo = nullptr;
    int moveSpeed = kMoveSpeed;

    void SetTargetBattleUnitItemList(BattlePanel* panel, PreBattleUnitItem* unit, float lifetime);
    void SetTargetBattleUnitItemListAndMove(BattlePanel* panel, PreBattleUnitItem* caster, PreBattleUnitItem* unit,
                                            float lifetime);
    // Name picture: rises `height` at `speed`, grows from half scale over 1 s, gone after 1 s.
    void SetTargetBattleUnitItem(BattlePanel* panel, PreBattleUnitItem* unit, float height, float speed,
                                 bool grow = true);
    void SetLifetime(float seconds) { life_ = seconds; }
    // An animation view on the same node whose time this effect moves on.
    void AttachView(engine::AnimationView* view) { view_ = view; }
    void StepAnimation(float dt) override;
    const char* TypeName() const override { return "PreSkillEffecBase"; }

private:
    enum class Mode { Stay, Fly, Rise };
    BattlePanel* panel_ = nullptr;
    engine::NodeRef unitRef_;
    PreBattleUnitItem* unit_ = nullptr;
    Mode mode_ = Mode::Stay;
    engine::Vec2 position_{};
    engine::Vec2 offset_{};
    float life_ = 1.0f;
    float age_ = 0.0f;
    float riseLeft_ = 0.0f;
    float riseSpeed_ = 0.0f;
    engine::Vec2 fullScale_{1, 1};
    engine::AnimationView* view_ = nullptr;
    bool grow_ = false;
};
