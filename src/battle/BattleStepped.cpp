#include "battle/BattleStepped.h"

#include "battle/BattlePanel.h"

BattleStepped::~BattleStepped() { LeaveBattle(); }

void BattleStepped::JoinBattle(BattlePanel* panel) {
    if (steppedBy_ == panel || !panel) return;
    LeaveBattle();
    panel->Register(this);
}

void BattleStepped::LeaveBattle() {
    if (steppedBy_) steppedBy_->Unregister(this);
}
