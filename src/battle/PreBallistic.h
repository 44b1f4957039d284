// The projectile of a ranged basic attack, in the simulation: it flies from the shooter to its target
// at 800 layout units per second and deals the hit when it touches a unit of the shooter's enemy list
// (always to its own target). The battle view draws it (BattlePanel).
#pragma once

#include <vector>

#include "battle/BattleStepped.h"
#include "engine/Math.h"
#include "engine/Routine.h"

class PreBattleUnitItem;
class BattleField;

class PreBallistic : public BattleStepped {
public:
    static constexpr int moveSpeed = 800;
    static constexpr float kRadius = 12.0f;  // contact shape: a circle around the projectile

    PreBattleUnitItem* attackUnitItem = nullptr;
    PreBattleUnitItem* beAttackedBattleUnitItem = nullptr;
    PreBallistic() { stepsContacts_ = true; }
    ~PreBallistic() override;

    // Places the projectile at the shooter (raised by 100) and starts its flight.
    void Launch(BattleField* field, PreBattleUnitItem* shooter, PreBattleUnitItem* target);
    void StepContacts() override;
    engine::Vec3 Position() const { return position_; }
    // Heading of the flight in degrees (0 = +x).
    float Rotation() const;
    // The flight ended (a hit, or arrived where its target was); it leaves at the end of the step.
    bool HasHit() const { return hit_; }
    // Left the field.
    bool IsGone() const { return gone_; }

private:
    friend class BattleField;
    engine::Routine Flight();
    void OnTouch(PreBattleUnitItem* unit);
    bool Alive(PreBattleUnitItem* unit) const;
    static bool Present(const PreBattleUnitItem* unit);

    engine::RoutineHost host_;
    BattleField* field_ = nullptr;
    engine::Vec3 position_{};
    engine::Vec3 goal_{};
    // The heading is worked out when asked (only the view asks), from the latest step's direction.
    engine::Vec3 heading_{};
    bool headed_ = false;
    bool hit_ = false;
    bool gone_ = false;
    // The units touched now, of the heroes' side and of the enemies' side.
    std::vector<PreBattleUnitItem*> touching_[2];
    std::vector<PreBattleUnitItem*> scratch_;
};
