// Something the battle field moves on in every fixed logic step (contacts first, then animation time),
// independently of how often the engine draws: the units and the projectiles of the simulation.
#pragma once

class BattleField;
class PreBattleUnitItem;

class BattleStepped {
public:
    BattleStepped() = default;
    BattleStepped(const BattleStepped&) = delete;
    BattleStepped& operator=(const BattleStepped&) = delete;
    virtual ~BattleStepped();
    // Registers with the field (in registration order); LeaveBattle or destruction unregisters.
    void JoinBattle(BattleField* field);
    void LeaveBattle();
    virtual void StepContacts() {}

protected:
    // What the stepper does in a step: contacts (StepContacts), or the animation clock of a unit, which
    // the field moves on itself (PreBattleUnitItem::StepAnimation, a plain call).
    bool stepsContacts_ = false;
    PreBattleUnitItem* animatedUnit_ = nullptr;

private:
    friend class BattleField;
    BattleField* steppedBy_ = nullptr;
    int contactIndex_ = -1;    // place in the field's list of contact steppers
    int animationIndex_ = -1;  // place in its list of animation steppers
};
