// A component that the battle field moves on in every fixed logic step (contacts first, then
// animation time), independently of how often the engine draws.
#pragma once

#include "engine/Component.h"

class BattlePanel;

class BattleStepped : public engine::Component {
public:
    ~BattleStepped() override;
    // Registers with the field; it is unregistered when detached or destroyed.
    void JoinBattle(BattlePanel* panel);
    void LeaveBattle();
    virtual void StepContacts() {}
    virtual void StepAnimation(float /*dt*/) {}
    void OnDetach() override { LeaveBattle(); }

private:
    friend class BattlePanel;
    BattlePanel* steppedBy_ = nullptr;
    int stepIndex_ = -1;
};
