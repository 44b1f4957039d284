/*
 * Rewrites the player's formation from plain hero descriptions, and plays a battle in a tight loop
 * whose figures end up in a BattleOutcome. SetUpFormation edits the player's own records in
 * PlayerDatas, so its changes outlast the call. RunHeadlessBattle seeds, starts the field, steps
 * it until it is over or the step limit is reached, then copies the results out before leaving the
 * battle.
 */
#include "battle/BattleSimulation.h"

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"

// Works in two passes: it clears each position first, so a hero absent from the descriptions
// cannot keep an old place, then fills positions in the order given.
std::vector<std::shared_ptr<PlayerHeroData>> SetUpFormation(const std::vector<SimHeroSpec>& heroes) {
    for (auto& h : PlayerDatas::playerHeroDataList) {
        if (h) h->arrayingPositionId = -1;
    }
    std::vector<std::shared_ptr<PlayerHeroData>> placed;
    int position = 0;
    for (const SimHeroSpec& spec : heroes) {
        if (!GameDatas::FindHeroData(spec.heroId)) continue;
        std::shared_ptr<PlayerHeroData> hero;
        for (auto& h : PlayerDatas::playerHeroDataList) {
            // The loop does not stop at a match, so with several records of one hero id the last
            // one is used.
            if (h && h->itemId == spec.heroId) hero = h;
        }
        if (!hero) {
            hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(spec.heroId, 1));
        }
        if (!hero) continue;
        hero->set_heroLevel(spec.level);
        hero->set_heroStar(spec.star);
        hero->zhanJiList.clear();
        int slot = 0;
        // Slots are numbered from 0 in the order of the skill ids; the list was cleared first so
        // no skill of an earlier set-up stays in a higher slot.
        for (int skill : spec.warSkills) hero->zhanJiList.insert(slot++, skill);
        // The hero's old pieces go (a formation set-up replaces them; the list stays small over sweeps).
        std::erase_if(PlayerDatas::playerEquipmentDataList, [&](const std::shared_ptr<PlayerEquipmentData>& piece) {
            return piece && piece->playerHeroBagPosnr == hero->bagPosnr;
        });
        for (const SimEquipmentSpec& e : spec.equipment) {
            auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(GameCore::AddPlayerItem(e.itemId, 1));
            if (!piece) continue;
            piece->set_equipmentLevel(e.level);
            piece->set_equipmentStar(e.star);
            // Must come after the removal above, which matches on this same number and would
            // otherwise delete the new pieces too.
            piece->playerHeroBagPosnr = hero->bagPosnr;
        }
        // The position advances only for a hero really placed, so skipped ids leave no gap: known,
        // unknown, known gives positions 0 and 1.
        hero->arrayingPositionId = position++;
        placed.push_back(hero);
    }
    return placed;
}

BattleOutcome RunHeadlessBattle(enBattleType type, int para, std::uint64_t seed, double maxSeconds) {
    CommonFunctions::SetRandomSeed(seed);
    BattleOutcome out;
    BattleField field;
    field.DoGameStart(type, para, seed);
    out.heroes = static_cast<int>(field.teammateBattleUnitItemList.size());
    // The limit counts steps of battle clock, not real time, and drops any fraction; zero or less
    // runs no step at all.
    const auto limit = static_cast<std::int64_t>(maxSeconds * BattleField::kStepsPerSecond);
    while (!field.IsOver() && field.StepCount() < limit) field.Step();
    // Asks the field rather than comparing step counts, so a battle that ends exactly on the last
    // allowed step is not a time-out.
    out.timedOut = !field.IsOver();
    out.steps = field.StepCount();
    out.clockSeconds = field.Now();
    out.battleTime = field.battleTime;
    out.result = field.battleResultData;
    out.survivors = static_cast<int>(field.teammateBattleUnitItemList.size());
    out.killed = field.killedEnemySumCount;
    out.enemiesTotal = field.enemySumCount;
    // Strikes are derived from what the tower has left: a maximum of 10 with 7 remaining gives 3.
    out.towerHits = field.defenseTowerGo->maxCount - field.defenseTowerGo->remainingCount;
    out.projectiles = field.projectilesLaunched;
    for (const auto& t : field.unitTotals) {
        if (t.isHero) out.heroTotals.push_back(t);
        else out.enemyDamage += t.damage;
    }
    if (out.timedOut) {
        out.stars = -1;
        out.won = false;
    } else if (type == enBattleType::Dungeons) {
        const auto* d = GameDatas::dungenonsDatas.find(para);
        const bool collects = d && (d->dungeonsType == enDungeonsType::EquipmentDungeons ||
                                    d->dungeonsType == enDungeonsType::GoldDungeons);
        out.stars = out.result.battleStar;
        // The two collecting dungeons are won only by killing every enemy, so 19 of 20 is a loss
        // whatever the stars say; other dungeons go by the stars.
        out.won = collects ? out.killed == out.enemiesTotal : out.result.battleStar >= 0;
    } else {
        out.stars = out.result.battleStar;
        out.won = out.stars >= 0;
    }
    field.ExitBattle();
    return out;
}
