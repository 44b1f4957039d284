/*
 * Computes a fighter's effective combat values and sets up the hero and enemy controllers. Each
 * value is a base number from the virtual getters, scaled by the sum of the buffs of its type,
 * which live in the unit's buffDict and not here. AddBuff and RemoveBuff change that dictionary
 * and keep mayHaveBuffs_ in step with it, because the inline getters in the header use it to
 * choose between cached and computed values. The derived constructors must set their data source
 * first, then cache the plain values, then fill the blood and create the skills.
 */
#include "battle/BattleUnitBase.h"

#include <cmath>

#include "battle/BuffController.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/SkillController.h"
#include "battle/BattleField.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"

// ---- base ----

BattleUnitBase::BattleUnitBase(PreBattleUnitItem* item) : battleUnitItem(item) {}

// Defined here because the list of unique_ptr needs the full SkillController type to delete its
// elements, and the header only declares it.
BattleUnitBase::~BattleUnitBase() = default;

namespace {

// The sum of a unit's stored buffs of a type; most units carry none, which is answered at once.
inline float SumOfBuffs(const PreBattleUnitItem* unit, enBuffType type) {
    if (!unit || unit->buffDict.empty()) return 0.0f;
    const auto* list = unit->buffDict.find(type);
    if (!list) return 0.0f;
    float sum = 0.0f;
    for (const auto& b : *list) sum += b->buffValue;
    return sum;
}

}  // namespace

float BattleUnitBase::BuffSum(enBuffType type) const { return SumOfBuffs(battleUnitItem, type); }

bool BattleUnitBase::HasBuff(enBuffType type) const {
    return battleUnitItem && battleUnitItem->buffDict.contains(type);
}

int BattleUnitBase::GetBattleUnitAttack() const {
    // Buffs add up as fractions of the base: attack 90 with buffs summing to 0.25 gives 112.5,
    // truncated to 112. A sum of -1 or lower still leaves an attack of 1.
    const float v = (1.0f + SumOfBuffs(battleUnitItem, enBuffType::Attack)) * static_cast<float>(GetBattleUnitNoBuffAttack());
    const int a = BattleTruncate(v);
    return a <= 1 ? 1 : a;
}

int BattleUnitBase::MaxBlood() const {
    const float v = (1.0f + SumOfBuffs(battleUnitItem, enBuffType::MaxBlood)) * static_cast<float>(GetBattleUnitNoBuffMaxBlood());
    const int m = BattleTruncate(v);
    // The floor of 1 means that ClampBloodToMax alone can never bring a living unit to 0 blood.
    return m <= 1 ? 1 : m;
}

void BattleUnitBase::ClampBloodToMax() {
    const int m = MaxBlood();
    // Only lowers. When a buff lifts the maximum from 100 to 150, blood stays at 100; when it goes
    // again, blood of 130 drops to 100.
    if (currentBlood > m) currentBlood = m;
}



float BattleUnitBase::GetBattleUnitCriticalProb() const {
    // The buff scales the base chance and is not added to it: 0.2 with a buff of 0.5 gives 0.3,
    // and a base of 0 stays 0. There is no upper cap here.
    const float v = (1.0f + SumOfBuffs(battleUnitItem, enBuffType::CriticalProb)) * GetBattleUnitNoBuffCriticalProb();
    return v < 0.0f ? 0.0f : v;
}

float BattleUnitBase::GetBattleUnitCriticalDamage() const {
    const float v = (1.0f + SumOfBuffs(battleUnitItem, enBuffType::CriticalDamage)) * GetBattleUnitNoBuffCriticalDamage();
    return v < 0.0f ? 0.0f : v;
}

SkillController* BattleUnitBase::GetWuShenji() const {
    // Returns the first match as a plain pointer; the list keeps ownership, and a unit without
    // such a skill gives null.
    for (const auto& s : skillControllersList) {
        if (s->skillData && s->skillData->skillType == enSkillType::WuShenJi) return s.get();
    }
    return nullptr;
}

void BattleUnitBase::AddBuff(const std::shared_ptr<BuffController>& buff) {
    if (!battleUnitItem || !buff) return;
    auto& dict = battleUnitItem->buffDict;
    if (!dict.contains(buff->buffType)) dict.insert(buff->buffType, {buff});
    // Without this the header's getters would go on returning the cached unbuffed speeds and
    // distance. It also holds when the buff was refused, since one of its type is then present.
    mayHaveBuffs_ = true;
    // Comes after the insertion so that the new maximum already counts this buff; a negative one
    // can lower it.
    if (buff->buffType == enBuffType::MaxBlood) ClampBloodToMax();
    battleUnitItem->RefreshBuffFlg();
}

void BattleUnitBase::RemoveBuff(const BuffController* buff) {
    if (!battleUnitItem || !buff) return;
    auto& dict = battleUnitItem->buffDict;
    auto* list = dict.find(buff->buffType);
    if (!list) return;
    // Compares by identity, not type, so removing a buff that AddBuff refused leaves the stored
    // one in place.
    std::erase_if(*list, [&](const std::shared_ptr<BuffController>& b) { return b.get() == buff; });
    // An empty list must not stay behind: HasBuff and AddBuff look only at the key, so the type
    // would still count as present and block later buffs.
    if (list->empty()) dict.erase(buff->buffType);
    mayHaveBuffs_ = !dict.empty();
    if (buff->buffType == enBuffType::MaxBlood) ClampBloodToMax();
    battleUnitItem->RefreshBuffFlg();
}

// ---- hero ----

HeroBattleUnitController::HeroBattleUnitController(std::shared_ptr<PlayerHeroData> hero, PreBattleUnitItem* item)
    : HeroBattleUnitController(BattleHeroEntry{hero, hero->arrayingPositionId, hero->GetHeroAttributes()}, item) {}

HeroBattleUnitController::HeroBattleUnitController(const BattleHeroEntry& entry, PreBattleUnitItem* item)
    : BattleUnitBase(item), playerHeroData(entry.hero) {
    attributes_ = entry.attributes;
    position_ = entry.position;
    heroData_ = &playerHeroData->GetHeroData();
    // The cached values come from virtual getters, which reach this class's overrides only from
    // here on, not from the base constructor, and which read the attributes set above.
    KeepPlainValues();
    currentBlood = GetBattleUnitMaxBlood();
    for (const auto& [slot, skillId] : playerHeroData->zhanJiList) {
        skillControllersList.push_back(std::make_unique<SkillController>(skillId, this));
    }
    // Pushed last, so the war-skills come before it in the list.
    skillControllersList.push_back(std::make_unique<SkillController>(heroData_->wuShenJiId, this));
}

int HeroBattleUnitController::GetBattleUnitId() const { return playerHeroData->itemId; }
std::string HeroBattleUnitController::GetBattleUnitSprite() const {
    return "BattlePanel/HeroHeadImage/" + std::to_string(playerHeroData->itemId);
}
std::string HeroBattleUnitController::GetSkeletonData() const {
    return "Aminations/HeroAnimations/" + std::to_string(playerHeroData->itemId);
}
std::string HeroBattleUnitController::GetBattleUnitName() const { return heroData_->itemName; }
enBattleUnitType HeroBattleUnitController::GetBattleUnitType() const { return heroData_->battleUnitItemType; }
int HeroBattleUnitController::GetBattleUnitLevel() const { return playerHeroData->heroLevel(); }
int HeroBattleUnitController::FormationPosition() const { return position_; }
std::string HeroBattleUnitController::GetWuShenJiSkillSpritePath() const {
    return "BattlePanel/SkillButtonImages/" + std::to_string(heroData_->wuShenJiId);
}

// ---- enemy ----

EnemyBattleUnitController::EnemyBattleUnitController(BattleEnemyData* enemy, PreBattleUnitItem* item,
                                                     float battleTime)
    : BattleUnitBase(item), battleEnemyData(enemy) {
    // Has to precede KeepPlainValues, whose getters read speed and distance through this pointer.
    row_ = &battleEnemyData->GetEnemyData();
    KeepPlainValues();
    if (battleEnemyData->battleType == enBattleType::Dungeons) {
        const int commander = PlayerDatas::playerLevel();
        // The record is pointed to, not copied, so the level written here stays in it after this
        // unit is gone.
        battleEnemyData->enemyLevel = commander;
        if (battleTime != 0.0f) {
            const float rise = battleTime / static_cast<float>(GameDatas::GoldDungeonsBattleAddTimeSpace) *
                               GameDatas::GoldDungeonsBattleAddRate;
            // The level grows in proportion to the time passed: a commander of level 21 and a rise
            // of 0.5 give 1.5 * 21 = 31.5, truncated to 31.
            battleEnemyData->enemyLevel = BattleTruncate((rise + 1.0f) * static_cast<float>(commander));
        }
    }
    currentBlood = GetBattleUnitMaxBlood();
    if (isEnemyBoss()) {
        if (auto* boss = dynamic_cast<BossEnemyData*>(battleEnemyData)) {
            // Draws from the battle's own random source when the unit has a panel, else from the
            // common one. A controller is created even when the id is -1.
            skillControllersList.push_back(std::make_unique<SkillController>(GetBossZhanJiId(*boss, item && item->Panel() ? item->Panel()->OutcomeRandom() : CommonFunctions::Random()), this));
        }
    }
}

const EnemyData& EnemyBattleUnitController::Row() const { return *row_; }

bool EnemyBattleUnitController::isEnemyBoss() const { return row_->enemyType == enEnemyType::Boss; }

std::string EnemyBattleUnitController::GetSkeletonData() const {
    return "Aminations/EnemyAnimations/" + std::to_string(battleEnemyData->enemyId);
}

std::string EnemyBattleUnitController::GetBattleUnitName() const { return row_->enemyName; }

// The row holds attacks per second while callers expect an interval: 0.4 becomes 2.5 s, which the
// effective value then truncates to 2 s.
float EnemyBattleUnitController::GetBattleUnitNoBuffAttackSpeed() const { return 1.0f / row_->attackSpeed; }

// Gathers candidates from all entries, then picks one. Mode 0 names a skill id directly, 1 takes
// every ZhanJi skill with the given feature, 2 every one of the given quality. A skill matched by
// several entries is listed once for each.
int EnemyBattleUnitController::GetBossZhanJiId(const BossEnemyData& boss, GameRandom& random) {
    std::vector<int> candidates;
    for (const EnemySkillData& entry : boss.skillDataList) {
        switch (entry.isRandomSkill) {
            case 0: candidates.push_back(entry.skillValue); break;
            case 1:
                for (const auto& [id, skill] : GameDatas::skillDatas) {
                    if (skill.skillType == enSkillType::ZhanJi && skill.skillFeature == entry.skillValue)
                        candidates.push_back(id);
                }
                break;
            case 2:
                for (const auto& [id, skill] : GameDatas::skillDatas) {
                    if (skill.skillType == enSkillType::ZhanJi && static_cast<int>(skill.skillQuality) == entry.skillValue)
                        candidates.push_back(id);
                }
                break;
            default: engine::Log("Boss技能表中有无法识别的随机方式，这一行不提供候选技能: " + std::to_string(entry.isRandomSkill)); break;
        }
    }
    if (candidates.empty()) return -1;  // no skill: the boss fights without one
    // A single candidate is taken without a draw, so it does not advance the random sequence.
    const int index = candidates.size() <= 1 ? 0 : random.NextInt(0, static_cast<int>(candidates.size()) - 1);
    return candidates[static_cast<std::size_t>(index)];
}
