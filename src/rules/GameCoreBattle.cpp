// GameCore: formation, battle value, enemy power, dungeon attempts, settling battles, talents and
// tower skins.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameRandom.h"
#include "rules/RuleSupport.h"

using rules::DataError;
using rules::Guarded;
using rules::GuardedVoid;
using rules::Now;

// ---- formation --------------------------------------------------------------------------------------

void GameCore::SetArrayingPositionId(const std::shared_ptr<PlayerHeroData>& hero, int positionId) {
    GuardedVoid("SetArrayingPositionId", [&] {
        // A hero missing from the player's list is refused before any position is touched, so the
        // swap below cannot push an owned hero out for the sake of one that is not.
        if (!rules::IsOwnedHero(hero)) {
            DataError("SetArrayingPositionId", "英雄无效");
            return;
        }
        const int oldPosition = hero->arrayingPositionId;
        // -1 marks a hero outside the formation and many heroes share it, so no holder is looked
        // up. Without this test, taking the hero off position 3 would move the first idle hero
        // into position 3.
        if (positionId != -1) {
            for (const auto& other : PlayerDatas::playerHeroDataList) {
                if (other && other != hero && other->arrayingPositionId == positionId) {
                    // Hero A at 2 moving to 5, held by B, sends B to 2; if A came from outside
                    // (-1), B gets -1 and leaves. Either way no two heroes end up on one position,
                    // which is why the search may stop at the first match.
                    other->arrayingPositionId = oldPosition;  // a swap, or out of the formation
                    break;
                }
            }
        }
        hero->arrayingPositionId = positionId;
        rules::Save(&PlayerDatas::SavePlayerHeroDatas);
        // Runs after the positions are final, because the battle value is summed over the heroes
        // standing in the formation.
        CheckTaskReach(enTaskConditionType::BattleValue);
    });
}

std::vector<std::shared_ptr<PlayerHeroData>> GameCore::GetBattleHeroList() {
    std::vector<std::shared_ptr<PlayerHeroData>> heroes;
    // The result follows the order of the player's hero list, not the positions; a caller that
    // needs position order has to sort by arrayingPositionId.
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        if (hero && hero->arrayingPositionId != -1) heroes.push_back(hero);
    }
    return heroes;
}

std::vector<BattleHeroEntry> GameCore::GetBattleFormation() {
    std::vector<BattleHeroEntry> formation;
    for (const auto& hero : GetBattleHeroList()) {
        // The same filter as in GetPlayerBattleValue, so the heroes handed to a battle are the
        // ones whose value is counted.
        if (!GameDatas::FindHeroData(hero->itemId)) continue;
        formation.push_back({hero, hero->arrayingPositionId, hero->GetHeroAttributes()});
    }
    return formation;
}

int GameCore::GetPlayerBattleValue() {
    // Summed in 64 bits and clamped on return, so a very large total stops at INT_MAX instead of
    // wrapping to a negative value.
    std::int64_t sum = 0;
    for (const auto& hero : GetBattleHeroList()) {
        if (!GameDatas::FindHeroData(hero->itemId)) continue;
        sum += hero->GetHeroBattleValue();
    }
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

// Enemy power is the square root of attack speed x attack x blood x critical, move and distance
// factors, summed over the level's entries. An ordinary enemy with attack 100, blood 400, attack
// speed 1 and neutral factors gives sqrt(40000) = 200; as a boss it gives sqrt(1.25 x 40000) = 223
// after truncation.
int GameCore::GetGameLevelZhanLi(int levelId) {
    const LevelData* level = GameDatas::levelDatas.find(levelId);
    if (!level) {
        DataError("GetGameLevelZhanLi", "关卡不存在: " + std::to_string(levelId));
        return 0;
    }
    std::int64_t total = 0;
    for (const auto& entry : level->enemyDataList) {
        // Empty entries and entries whose enemy is unknown add nothing; the rest of the level is
        // still counted.
        if (!entry) continue;
        const EnemyData* enemy = GameDatas::enemyDatas.find(entry->enemyId);
        if (!enemy) continue;
        // Both factors are widened before they are multiplied: 50000 x 50000 = 2.5 billion would
        // already overflow a 32-bit int.
        const std::int64_t attack = entry->GetEnemyAttack();
        const std::int64_t blood = entry->GetEnemyBlood();
        const float bossBonus = enemy->enemyType == enEnemyType::Boss ? 0.25f : 0.0f;
        const float product = static_cast<float>(attack * blood);
        float p = (enemy->attackSpeed + bossBonus) * product;
        // The average damage factor over many hits: a critical chance of 0.2 with critical damage
        // 1.5 gives 0.2 x 0.5 + 1 = 1.1.
        const float critical = enemy->criticalProb * (enemy->criticalDamage - 1.0f) + 1.0f;
        p = p * critical;
        // Speed and distance only nudge the power: a move speed of 500 gives a factor of 1.05, as
        // does an attack distance of 5000 below.
        const float move = enemy->moveSpeed / 10000.0f + 1.0f;
        p = p * move;
        const float distance = enemy->attackDistance / 100000.0f + 1.0f;
        p = p * distance;
        const float root = static_cast<float>(std::sqrt(static_cast<double>(p)));
        // The fraction is dropped per enemy, before the wave multiplication, so changing the order
        // of these steps changes the totals shown for levels.
        const std::int64_t power = static_cast<std::int64_t>(root);
        // An ordinary entry stands for a whole wave: power 200 with createCount 3 and
        // createEnemyCount 5 adds 3000. Other entries count as a single enemy. The product stays
        // 64-bit because power is its first factor.
        if (const auto* wave = dynamic_cast<const OrdinaryEnemyData*>(entry.get())) {
            total += power * wave->createCount * wave->createEnemyCount;
        } else {
            total += power;
        }
    }
    return static_cast<int>(std::clamp<std::int64_t>(total, INT_MIN, INT_MAX));
}

// ---- dungeons ---------------------------------------------------------------------------------------

namespace {

// A type without a configured maximum counts as 0, so ShowAdToSetDungeonsEnable answers -1 for it
// as long as its attempt count is not negative.
int MaxAttempts(enDungeonsType type) {
    const int* most = GameDatas::DungeonsMaxCount.find(type);
    return most ? *most : 0;
}

// The ids keep the order of the dungeon table. UseHeroDungeonAssignment pairs heroes with dungeons
// by position in this list, so sorting or filtering it here would send scrolls to the wrong
// dungeon.
std::vector<int> DungeonsOfType(enDungeonsType type) {
    std::vector<int> ids;
    for (const auto& [id, dungeon] : GameDatas::dungenonsDatas) {
        if (dungeon.dungeonsType == type) ids.push_back(id);
    }
    return ids;
}

}  // namespace

int GameCore::ShowAdToSetDungeonsEnable(enDungeonsType type) {
    return Guarded("ShowAdToSetDungeonsEnable", DataErrorCode, [type] {
        PlayerDungeonsData* dungeon = PlayerDatas::playerDungonsDatas.find(type);
        if (!dungeon) {
            DataError("ShowAdToSetDungeonsEnable", "没有该类副本的记录");
            return DataErrorCode;
        }
        // Tested before the ad allowance, so an ad attempt is not used up while the attempts are
        // full; when both refusals apply, the caller gets -1.
        if (dungeon->enableCount >= MaxAttempts(type)) return -1;
        if (dungeon->adEnableCount <= 0) return -2;
        dungeon->adEnableCount -= 1;
        dungeon->enableCount += 1;
        dungeon->lastAddEnableCountTime = Now();
        rules::Save(&PlayerDatas::SavePlayerDungeonsDatas);
        DoShowAdStatistics();
        return 0;
    });
}

int GameCore::DoStartDungeonsBattle(enDungeonsType type, bool isAd) {
    return Guarded("DoStartDungeonsBattle", DataErrorCode, [type, isAd] {
        PlayerDungeonsData* dungeon = PlayerDatas::playerDungonsDatas.find(type);
        // An assignment made by UseHeroDungeonAssignment replaces the random choice, but only for
        // hero dungeons; starting another type leaves it waiting.
        const bool assigned = type == enDungeonsType::HeroDungeons && PlayerDatas::assignmentHeroDungeonsId != -1;
        const std::vector<int> candidates = DungeonsOfType(type);
        // Each lookup is required only where it is used: an ad start takes no attempt and needs no
        // record, and an assigned start draws nothing and needs no candidates. Past this test the
        // record can be null only when isAd is true.
        if ((!isAd && !dungeon) || (!assigned && candidates.empty())) {
            DataError("DoStartDungeonsBattle", "没有该类副本");
            return DataErrorCode;
        }
        if (!isAd) {
            if (dungeon->enableCount <= 0) return -1;
            // The stamp is renewed only when leaving the full state. With a maximum of 3, going
            // from 3 to 2 sets it, while going from 2 to 1 keeps it, so a second battle does not
            // push the time forward.
            if (dungeon->enableCount >= MaxAttempts(type)) dungeon->lastAddEnableCountTime = Now();
            dungeon->enableCount -= 1;
            rules::Save(&PlayerDatas::SavePlayerDungeonsDatas);
        }
        if (assigned) {
            const int id = PlayerDatas::assignmentHeroDungeonsId;
            // The assignment serves one start. If it stayed set, each later hero dungeon would be
            // the same one and the next scroll would be refused with -2.
            PlayerDatas::assignmentHeroDungeonsId = -1;
            rules::Save(&PlayerDatas::SaveAssignmentHeroDungeonsIdDatas);
            return id;
        }
        // The size is passed as the upper bound and the result is used directly as an index, so
        // this depends on RandomRange leaving the upper bound out: three candidates give 0, 1 or
        // 2.
        const int index = CommonFunctions::RandomRange(0, static_cast<int>(candidates.size()));
        return candidates[static_cast<std::size_t>(index)];
    });
}

int GameCore::UseHeroDungeonAssignment(const std::shared_ptr<PlayerItemData>& scroll, int heroId) {
    return Guarded("UseHeroDungeonAssignment", DataErrorCode, [&] {
        if (!scroll) {
            DataError("UseHeroDungeonAssignment", "卷轴无效");
            return DataErrorCode;
        }
        // An empty stack answers -1 before ownership is looked at, so a scroll object that was
        // just used up reads as "no scroll" and not as a data error.
        if (scroll->itemCount() < 1) return -1;
        if (PlayerDatas::assignmentHeroDungeonsId != -1) return -2;
        if (!rules::IsOwnedStackOfType(scroll, enItemType::HeroDungeonAssignment)) {
            DataError("UseHeroDungeonAssignment", "不是玩家的战神副本卷轴");
            return DataErrorCode;
        }
        // The hero's dungeon is found by rank: the n-th hero item of the item table belongs to the
        // n-th hero dungeon. With hero items 101, 102 and 103, hero 102 has index 1 and gets the
        // second dungeon. Inserting a hero into one table without a dungeon at the same rank in
        // the other shifts all pairs behind it.
        int heroIndex = -1;
        int n = 0;
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            if (!item || item->itemType != enItemType::Hero) continue;
            if (id == heroId) {
                heroIndex = n;
                break;
            }
            ++n;
        }
        const std::vector<int> heroDungeons = DungeonsOfType(enDungeonsType::HeroDungeons);
        // Covers both an id that is not a hero item (index still -1) and a hero ranked beyond the
        // last hero dungeon.
        if (heroIndex < 0 || heroIndex >= static_cast<int>(heroDungeons.size())) {
            DataError("UseHeroDungeonAssignment", "该战神没有对应的副本: " + std::to_string(heroId));
            return DataErrorCode;
        }
        // The scroll is taken only after every refusal has been ruled out, so a refused call costs
        // nothing.
        ConsumePlayerItem(scroll, 1);
        PlayerDatas::assignmentHeroDungeonsId = heroDungeons[static_cast<std::size_t>(heroIndex)];
        rules::Save(&PlayerDatas::SaveAssignmentHeroDungeonsIdDatas);
        return 0;
    });
}

// ---- settling battles -------------------------------------------------------------------------------

BattleResultData GameCore::DoBattleOver(enBattleType battleType, int battlePara, int heroSurvivalCount,
                                        float battleTime) {
    return Guarded("DoBattleOver", BattleResultData{}, [&] {
        BattleResultData result;
        // Without survivors the battle is lost: the default result goes back and nothing is
        // recorded, neither a passed level nor drops nor experience.
        if (heroSurvivalCount <= 0) return result;
        if (battleType == enBattleType::Dungeons) {
            result.battleStar = 0;
            // battlePara is a dungeon id on this path and a level id on the other. Dungeons have
            // no star rating, so their stars stay 0.
            DoDungeonsBattleOver(result, battlePara);
            return result;
        }
        const int formation = static_cast<int>(GetBattleHeroList().size());
        // Keeps the division below from dividing by zero. The formation is counted now, when the
        // battle is settled, not when it began.
        if (formation <= 0) {
            DataError("DoBattleOver", "阵容中没有英雄");
            return result;
        }
        result.battleStar = 0;
        // Three survivors out of a formation of four give 0.75, which DoLevelBattleOver compares
        // with the level's star thresholds.
        const float survivalRate = static_cast<float>(heroSurvivalCount) / static_cast<float>(formation);
        DoLevelBattleOver(result, survivalRate, battlePara, battleTime);
        return result;
    });
}

void GameCore::DoLevelBattleOver(BattleResultData& result, float survivalRate, int levelId, float battleTime) {
    GuardedVoid("DoLevelBattleOver", [&] {
        const LevelData* level = GameDatas::levelDatas.find(levelId);
        if (!level || !PlayerDatas::playerStatisticsData) {
            DataError("DoLevelBattleOver", "关卡不存在: " + std::to_string(levelId));
            return;
        }
        // All drop groups are checked before the first change, including groups this battle will
        // not pay. Found later, an unknown item would leave the stars recorded while their reward
        // was missing, and a replay would not pay it again.
        for (const auto& [group, drops] : level->levelDropDatas) {
            for (const LevelDropData& drop : drops) {
                if (!GameDatas::FindItemData(drop.droppedItemId)) {
                    DataError("DoLevelBattleOver", "掉落物品不存在: " + std::to_string(drop.droppedItemId));
                    return;
                }
            }
        }

        // 1. Stars: the highest threshold the survival rate reaches.
        int star = 0;
        // Searching from the top relies on thresholds in ascending order. With 0.3, 0.6 and 1.0, a
        // rate of 0.75 fails the third and meets the second, giving 2 stars. A rate below the
        // first gives 0 stars, yet the level still counts as passed.
        for (int i = static_cast<int>(level->starOrderList.size()) - 1; i >= 0; --i) {
            if (survivalRate >= level->starOrderList[static_cast<std::size_t>(i)]) {
                star = i + 1;
                break;
            }
        }
        result.battleStar = star;

        // 2. Newly won drop groups and stars.
        std::vector<int> groups;
        int newStars = 0;
        if (PlayerLevelData* cleared = PlayerDatas::playerLevelDatas.find(levelId)) {
            const int passStar = cleared->passStar();
            if (star > passStar) {
                // Only stars beyond the earlier best pay out: from 1 star to 3, groups 2 and 3 are
                // granted and newStars is 2. A replay that is no better earns neither drops nor
                // experience.
                for (int g = passStar + 1; g <= star; ++g) groups.push_back(g);
                newStars = star - passStar;
                cleared->set_passStar(star);
                rules::Save(&PlayerDatas::SavePlayerLevelDatas);
            }
            cleared = PlayerDatas::playerLevelDatas.find(levelId);
            // The best time is kept apart from the stars, so a faster win with fewer stars still
            // improves it.
            if (cleared && battleTime < cleared->minTime) {
                cleared->minTime = battleTime;
                rules::Save(&PlayerDatas::SavePlayerLevelDatas);
            }
        } else {
            // A first win also pays group 0, the reward for passing at all, even with 0 stars. Two
            // stars give groups 0, 1 and 2 but newStars 2, so group 0 brings no experience.
            for (int g = 0; g <= star; ++g) groups.push_back(g);
            newStars = star;
            // Stored before the task check below, so that the check already finds the level among
            // the passed ones.
            PlayerDatas::playerLevelDatas.insert_or_assign(levelId, PlayerLevelData(levelId, star, battleTime));
            rules::Save(&PlayerDatas::SavePlayerLevelDatas);
            CheckTaskReach(enTaskConditionType::PassLevelId);
            Services().UploadPlayerData();
        }

        // 3. Commander experience: at most one level per battle.
        const int rows = static_cast<int>(GameDatas::playerLevelExpDatas.size());
        // The number of rows serves as the last level that can still gain experience: with 50
        // rows, a commander at level 51 gets none and addExp is left untouched.
        if (newStars > 0 && PlayerDatas::playerLevel() <= rows) {
            const int addExp = newStars * GameDatas::LevelStarPlayerExp;
            result.addExp = addExp;
            int exp = PlayerDatas::playerExp() + addExp;
            const int commanderLevel = PlayerDatas::playerLevel();
            const int* need = GameDatas::playerLevelExpDatas.find(commanderLevel);
            // With 90 experience, 30 gained and 100 needed, the level rises and 20 remain. The
            // test runs once, so a remainder that would cover the next level too waits for a later
            // battle with new stars.
            if (need && exp >= *need) {
                exp -= *need;
                PlayerDatas::set_playerLevel(commanderLevel + 1);
                rules::Save(&PlayerDatas::SavePlayerLevel);
                CheckTaskReach(enTaskConditionType::PlayerLevel);
                if (commanderLevel + 1 == 2) Services().RequestStoreReview();
            } else if (!need) {
                // A missing row blocks only the level-up; the experience gained is still stored
                // below.
                DataError("DoLevelBattleOver", "缺少指挥官等级经验: " + std::to_string(commanderLevel));
            }
            PlayerDatas::set_playerExp(exp);
            rules::Save(&PlayerDatas::SavePlayeExp);
        }

        // 4. Drops of the newly won groups.
        for (int g : groups) {
            // Not every star needs a drop group; one without entries in the table is passed over.
            const auto* drops = level->levelDropDatas.find(g);
            if (!drops) continue;
            for (const LevelDropData& drop : *drops) {
                // Read once, so the amount granted and the amount reported are the same number.
                const int count = drop.droppedItemNum();
                if (!AddPlayerItem(drop.droppedItemId, count)) continue;
                // Added up rather than assigned, because one item can drop from several entries: 3
                // and 5 of the same item are reported as 8.
                result.dropItemDatas[drop.droppedItemId] += count;
            }
        }

        // 5. A won battle counts as a passed level.
        PlayerDatas::playerStatisticsData->passLevelCountToday += 1;
        rules::Save(&PlayerDatas::SavePlayerStatisticsData);
        CheckTaskReach(enTaskConditionType::PassLevelCount);
    });
}

void GameCore::DoDungeonsBattleOver(BattleResultData& result, int dungeonsId) {
    GuardedVoid("DoDungeonsBattleOver", [&] {
        const DungeonsData* dungeon = GameDatas::dungenonsDatas.find(dungeonsId);
        if (!dungeon) {
            DataError("DoDungeonsBattleOver", "副本不存在: " + std::to_string(dungeonsId));
            return;
        }
        // The two types that leave early are the ones DoDungeonsKillDrop pays per enemy; granting
        // their list here as well would pay it twice.
        switch (dungeon->dungeonsType) {
        case enDungeonsType::HeroDungeons:
        case enDungeonsType::ResourceDungeons:
        case enDungeonsType::TalentDungeons:
            break;
        case enDungeonsType::EquipmentDungeons:
        case enDungeonsType::GoldDungeons:
            return;  // their rewards were granted during the battle
        }
        GrantDungeonDrops(result, *dungeon, CommonFunctions::Random());
    });
}

void GameCore::GrantDungeonDrops(BattleResultData& result, const DungeonsData& dungeon, GameRandom& random) {
    for (const DungeonsDropData& drop : dungeon.dungeonsDropDataList) {
        // Each entry gets its own draw, hit or miss, so one call may grant several entries or
        // none, and the values this loop itself takes from the source depend only on the length of
        // the list.
        const int draw = random.NextInt(1, CommonFunctions::kHitScale);
        if (!CommonFunctions::HitForDraw(static_cast<double>(drop.droppedRate), draw)) continue;
        const int count = drop.droppedItemNum();
        // An item that could not be granted stays out of the result, so the player is not shown
        // something they did not receive.
        if (!AddPlayerItem(drop.droppedItemId, count)) continue;
        result.dropItemDatas[drop.droppedItemId] += count;
    }
}

void GameCore::DoDungeonsKillDrop(BattleResultData& result, int dungeonsId, GameRandom& random) {
    GuardedVoid("DoDungeonsKillDrop", [&] {
        const DungeonsData* dungeon = GameDatas::dungenonsDatas.find(dungeonsId);
        if (!dungeon) return;
        if (dungeon->dungeonsType != enDungeonsType::EquipmentDungeons &&
            dungeon->dungeonsType != enDungeonsType::GoldDungeons) {
            return;
        }
        // Uses the battle's own source, unlike the settlement, which draws from the shared one.
        GrantDungeonDrops(result, *dungeon, random);
    });
}

bool GameCore::IsDoubleSpeedUnlocked() { return PlayerDatas::playerLevel() > 1; }

// ---- talents ----------------------------------------------------------------------------------------

bool GameCore::CheckTalentUpgradeEnable(int talentId) {
    const TalentData* talent = GameDatas::talentDatas.find(talentId);
    if (!talent) return false;
    if (talent->preTalentIds.empty()) return true;
    // One met prerequisite is enough. If a talent lists A at level 3 and B at level 5, A at 3
    // opens it even when B was never learned.
    for (const auto& [preId, requiredLevel] : talent->preTalentIds) {
        const PlayerTalentData* owned = PlayerDatas::playerTalentDatas.find(preId);
        if (owned && owned->talentLevel() >= requiredLevel) return true;
    }
    return false;
}

int GameCore::UpgradeTalent(int talentId) {
    return Guarded("UpgradeTalent", DataErrorCode, [talentId] {
        const TalentData* talent = GameDatas::talentDatas.find(talentId);
        if (!talent) {
            DataError("UpgradeTalent", "天赋不存在: " + std::to_string(talentId));
            return DataErrorCode;
        }
        const PlayerTalentData* owned = PlayerDatas::playerTalentDatas.find(talentId);
        const int level = owned ? owned->talentLevel() : 0;
        // The refusals are ordered: a talent at its top level answers -1 even if points or
        // prerequisites are lacking too.
        if (level >= talent->maxLevel) return -1;
        if (!CheckTalentUpgradeEnable(talentId)) return -2;
        if (GetPlayerTalentPoint() < GameDatas::UpgradeNeedTalentPointCount) return -3;
        ChangePlayerTalentPoint(-GameDatas::UpgradeNeedTalentPointCount);
        PlayerTalentData* record = PlayerDatas::playerTalentDatas.find(talentId);
        if (!record) {
            PlayerTalentData fresh(talentId);
            // Set to 0 explicitly so that the common step below brings a newly learned talent to
            // level 1.
            fresh.set_talentLevel(0);
            // The pointer must refer to the entry inside the map; raising the level of the local
            // copy would be lost.
            record = &PlayerDatas::playerTalentDatas.insert_or_assign(talentId, fresh);
        }
        record->set_talentLevel(record->talentLevel() + 1);
        rules::Save(&PlayerDatas::SavePlayerTalentDatas);
        platform::Log::Info("天赋升级成功，剩余天赋点=" + std::to_string(GetPlayerTalentPoint()));
        return 0;
    });
}

OrderedMap<enTalentGainType, float> GameCore::GetTalentGainHeroAttributes(enBattleUnitType battleUnitType) {
    return PlayerDatas::GetTalentGainHeroAttributes(battleUnitType);
}

OrderedMap<enTalentGainType, float> GameCore::GetAssistTalentGain() {
    OrderedMap<enTalentGainType, float> gains;
    for (const auto& [talentId, owned] : PlayerDatas::playerTalentDatas) {
        const TalentData* talent = GameDatas::talentDatas.find(talentId);
        // Depends on the order of the enum: types declared before SelfDebuff are left out here, so
        // the place where a new gain type is inserted decides whether it is counted.
        if (!talent || talent->talentGainType < enTalentGainType::SelfDebuff) continue;
        // The table holds the whole gain of a level, not the step from the previous one, so only
        // the current level's row is read. Different talents of the same gain type are then added
        // together.
        const float* gain = talent->talentGainValues.find(owned.talentLevel());
        if (!gain) continue;
        gains[talent->talentGainType] += *gain;
    }
    return gains;
}

bool GameCore::IsBuffOrDebuff(int skillId) {
    const SkillData* skill = GameDatas::skillDatas.find(skillId);
    if (!skill) return false;
    switch (skill->buffType) {
    case enBuffType::Attack:
    case enBuffType::MaxBlood:
    case enBuffType::CriticalProb:
    case enBuffType::CriticalDamage:
    case enBuffType::AttackSpeed:
    case enBuffType::MoveSpeed:
    case enBuffType::AttackDistance:
    case enBuffType::MulTarget:
    case enBuffType::DecreasesDamage:
    case enBuffType::Revive:
    case enBuffType::Invincible:
    case enBuffType::Restore:
    case enBuffType::Cure:
        // The sign separates the two: an attack-speed skill with a positive value is a buff, with
        // a negative value a debuff. A value of 0 answers false as well.
        return skill->skillValue > 0;
    case enBuffType::NULL_:
    case enBuffType::Stun:
    case enBuffType::Damage:
        return false;
    }
    // Reached only by a value outside the enumerators, since the switch has no default and returns
    // in each of its cases.
    return false;
}

// ---- tower skins ------------------------------------------------------------------------------------

bool GameCore::IsTowerUnlock(int towerId) {
    const TowerData* tower = GameDatas::towerDatas.find(towerId);
    if (!tower) return false;
    if (tower->unlockValue == 0) return true;
    const PlayerTowerData* owned = PlayerDatas::playerTowerDatas.find(towerId);
    if (!owned) return false;
    // An ad tower gets its record with the first ad, so the record alone proves nothing: with
    // unlockValue 3, two ads leave a record and a locked tower.
    if (tower->unlockType == enTowerUnlockType::Ad) return owned->adCount >= tower->unlockValue;
    // For a tower not unlocked by ads the record itself is the proof, as DoUnlockTowerByGold
    // creates it only once the price is covered.
    return true;
}

int GameCore::DoUnlockTowerByGold(int towerId) {
    return Guarded("DoUnlockTowerByGold", DataErrorCode, [towerId] {
        const TowerData* tower = GameDatas::towerDatas.find(towerId);
        if (!tower) {
            DataError("DoUnlockTowerByGold", "防御塔不存在: " + std::to_string(towerId));
            return DataErrorCode;
        }
        // Comes before the type test, so a free tower answers -1 whatever its unlock type.
        if (IsTowerUnlock(towerId)) return -1;
        if (tower->unlockType != enTowerUnlockType::Gold) return -3;
        if (GetPlayerGold() < tower->unlockValue) return -2;
        if (tower->unlockValue > 0) ConsumePlayerGold(tower->unlockValue);
        PlayerDatas::playerTowerDatas.insert_or_assign(towerId, PlayerTowerData(towerId));
        rules::Save(&PlayerDatas::SavePlayerTowerDatas);
        return 0;
    });
}

int GameCore::DoTowerShowAd(int towerId) {
    return Guarded("DoTowerShowAd", DataErrorCode, [towerId] {
        const TowerData* tower = GameDatas::towerDatas.find(towerId);
        if (!tower) {
            DataError("DoTowerShowAd", "防御塔不存在: " + std::to_string(towerId));
            return DataErrorCode;
        }
        // Once the required number is reached further ads are refused, so adCount does not climb
        // past unlockValue through this rule.
        if (IsTowerUnlock(towerId)) return -1;
        if (tower->unlockType != enTowerUnlockType::Ad) return -3;
        PlayerTowerData* owned = PlayerDatas::playerTowerDatas.find(towerId);
        if (!owned) owned = &PlayerDatas::playerTowerDatas.insert_or_assign(towerId, PlayerTowerData(towerId));
        owned->adCount += 1;
        rules::Save(&PlayerDatas::SavePlayerTowerDatas);
        DoShowAdStatistics();
        return 0;
    });
}

int GameCore::DoActiveTower(int towerId) {
    return Guarded("DoActiveTower", DataErrorCode, [towerId] {
        if (!IsTowerUnlock(towerId)) return -1;
        // A free tower may have no record yet: it gets one when it is first chosen.
        if (!PlayerDatas::playerTowerDatas.contains(towerId)) {
            PlayerDatas::playerTowerDatas.insert_or_assign(towerId, PlayerTowerData(towerId));
        }
        // Rewrites the flag of every record, which leaves exactly one active. The chosen tower
        // needs its record before this loop; otherwise all flags would be cleared and
        // GetActiveTowerId would return 0.
        for (auto& [id, owned] : PlayerDatas::playerTowerDatas) owned.isActive = id == towerId;
        rules::Save(&PlayerDatas::SavePlayerTowerDatas);
        return 0;
    });
}

int GameCore::GetActiveTowerId() {
    for (const auto& [id, owned] : PlayerDatas::playerTowerDatas) {
        if (owned.isActive) return owned.towerId;
    }
    return 0;
}
