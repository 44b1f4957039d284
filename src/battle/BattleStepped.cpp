/*
 * Ties a stepper to one battle field, leaving the previous field before joining another; rejoining
 * changes nothing.
 */
#include "battle/BattleStepped.h"

#include "battle/BattleField.h"

BattleStepped::~BattleStepped() { LeaveBattle(); }

void BattleStepped::JoinBattle(BattleField* field) {
    if (steppedBy_ == field || !field) return;
    LeaveBattle();
    field->Register(this);
}

void BattleStepped::LeaveBattle() {
    if (steppedBy_) steppedBy_->Unregister(this);
}
