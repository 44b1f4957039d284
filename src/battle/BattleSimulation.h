// Headless battles for tools, tests and benchmarks: a formation set-up from plain hero descriptions
// and one battle run on the field's fixed step as fast as the machine allows, with its outcome.
//
// The battle is the game's own simulation (BattleField and its units) without its view: no node is
// created, and the result is the one the game would give.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/PreBattleUnitItem.h"
#include "data/Enums.h"
#include "data/GameDataRecords.h"

class PlayerHeroData;

struct SimEquipmentSpec {
    int itemId = 0;
    int level = 1;
    int star = 0;
};

struct SimHeroSpec {
    int heroId = 0;
    int level = 1;
    int star = 0;
    std::vector<int> warSkills;  // skill ids, one per war-skill slot
    std::vector<SimEquipmentSpec> equipment;
};

// Takes every owned hero out of the formation, then gives the player each described hero (or reuses
// the owned one), sets its level, star and war-skills, replaces its equipment by new pieces as described
// (the pieces it wore are removed from the player) and places it on positions 0, 1, ...
// Returns the placed heroes in order. Hero ids without a hero record are skipped.
std::vector<std::shared_ptr<PlayerHeroData>> SetUpFormation(const std::vector<SimHeroSpec>& heroes);

struct BattleOutcome {
    int stars = -1;            // -1 defeat, else 0..3 (dungeons: 0 for a win)
    bool won = false;
    bool timedOut = false;     // stopped by the caller's limit (dungeons have no timer of their own)
    int battleTime = 0;        // whole seconds, as the result screen shows it
    double clockSeconds = 0;   // battle clock at the end
    std::int64_t steps = 0;
    int heroes = 0;            // heroes that entered
    int survivors = 0;
    int killed = 0;
    int enemiesTotal = 0;
    int towerHits = 0;         // strikes the tower took
    int projectiles = 0;
    BattleResultData result;
    std::vector<PreBattleUnitItem::Totals> heroTotals;
    long long enemyDamage = 0;  // damage dealt by enemies to heroes
};

// Seeds the game's random source and the battle's own, runs one battle headless until it is over (or maxSeconds of battle
// clock) and returns what happened. The player state is settled as in the game (DoBattleOver).
BattleOutcome RunHeadlessBattle(enBattleType type, int para, std::uint64_t seed, double maxSeconds = 1800.0);
