// The moving pictures of a battle that are not units: the skill effects, the skill-name picture, the
// rising gold of the gold dungeon and frame animations. They only show the battle; the battle view
// moves them on after each step of the simulation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Texture.h"

class PreBattleUnitItem;
class BattlePanel;

namespace engine {
class AnimationView;
class Image;
}  // namespace engine

// A picture the battle view moves on in each step of the battle clock.
class BattleEffectStepped : public engine::Component {
public:
    ~BattleEffectStepped() override;
    void JoinBattle(BattlePanel* panel);
    void LeaveBattle();
    virtual void StepAnimation(float /*dt*/) {}
    void OnDetach() override { LeaveBattle(); }

private:
    friend class BattlePanel;
    BattlePanel* steppedBy_ = nullptr;
};

// A frame-by-frame picture animation on the battle clock.
class AnimationController : public BattleEffectStepped {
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
// lifetime. Also used for the rising name picture and the gold drop.
class PreSkillEffecBase : public BattleEffectStepped {
public:
    static constexpr int kMoveSpeed = 800;
    engine::Node* preSkillEffectGo = nullptr;
    int moveSpeed = kMoveSpeed;

    void SetTargetBattleUnitItemList(BattlePanel* panel, const PreBattleUnitItem* unit, float lifetime);
    void SetTargetBattleUnitItemListAndMove(BattlePanel* panel, const PreBattleUnitItem* caster,
                                            const PreBattleUnitItem* unit, float lifetime);
    // Name picture: rises `height` at `speed`, grows from half scale over 1 s, gone after 1 s.
    void SetTargetBattleUnitItem(BattlePanel* panel, const PreBattleUnitItem* unit, float height, float speed,
                                 bool grow = true);
    void SetLifetime(float seconds) { life_ = seconds; }
    // An animation view on the same node whose time this effect moves on.
    void AttachView(engine::AnimationView* view) { view_ = view; }
    void StepAnimation(float dt) override;
    const char* TypeName() const override { return "PreSkillEffecBase"; }

private:
    enum class Mode { Stay, Fly, Rise };
    void Follow(BattlePanel* panel, const PreBattleUnitItem* unit);
    bool UnitGone() const;
    BattlePanel* panel_ = nullptr;
    const PreBattleUnitItem* unit_ = nullptr;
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
