// The attribute side of a fighter: BattleUnitBase and its hero and enemy controllers.
//
// A controller answers the unit's effective combat values (no-buff value combined with the buffs the
// unit carries at that moment, computed on every call), keeps the current blood and the time of the
// last basic attack, and owns the unit's skills. The simulation's unit (PreBattleUnitItem) owns the
// controller and carries the buffs.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "engine/Math.h"

class PreBattleUnitItem;
class SkillController;
class BuffController;
class PlayerHeroData;
class GameRandom;
struct BattleHeroEntry;

// Truncation toward zero to a 32-bit integer, saturating outside its range (NaN gives 0).
inline int BattleTruncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

class BattleUnitBase {
public:
    explicit BattleUnitBase(PreBattleUnitItem* item);
    virtual ~BattleUnitBase();
    BattleUnitBase(const BattleUnitBase&) = delete;
    BattleUnitBase& operator=(const BattleUnitBase&) = delete;

    PreBattleUnitItem* battleUnitItem = nullptr;  // the unit that owns this controller
    int currentBlood = 0;
    // Battle clock of the last basic attack; starts at the lowest finite float so the first attack
    // is never held back.
    double lastAttackTime = std::numeric_limits<float>::lowest();
    std::vector<std::unique_ptr<SkillController>> skillControllersList;

    // ---- what each kind of unit answers ----
    virtual int GetBattleUnitId() const = 0;
    virtual std::string GetBattleUnitSprite() const = 0;  // picture path of the head
    virtual std::string GetSkeletonData() const = 0;      // animation data path
    virtual std::string GetBattleUnitName() const = 0;
    virtual int GetBattleUnitNoBuffAttack() const = 0;
    virtual float GetBattleUnitNoBuffAttackSpeed() const = 0;  // attack interval, seconds
    virtual float GetBattleUnitNoBuffMoveSpeed() const = 0;
    virtual float GetBattleUnitNoBuffAttackDistance() const = 0;
    virtual int GetBattleUnitNoBuffMaxBlood() const = 0;
    virtual engine::Color GetBloodColor() const = 0;
    virtual enBattleUnitType GetBattleUnitType() const = 0;
    virtual float GetBattleUnitNoBuffCriticalProb() const = 0;
    virtual int GetBattleUnitLevel() const = 0;
    virtual float GetBattleUnitNoBuffCriticalDamage() const = 0;
    virtual float GetBattleUnitAttackRestoreBlood() const { return 0.0f; }
    virtual int GetHalfWidth() const = 0;

    // ---- effective values ----
    int GetBattleUnitAttack() const;
    // Whole seconds, 0.1 s when it truncates to 0.
    float GetBattleUnitAttackSpeed() const {
        return mayHaveBuffs_ ? AttackSpeedWith(BuffSum(enBuffType::AttackSpeed)) : plain_.attackSpeed;
    }
    float GetBattleUnitMoveSpeed() const {
        return mayHaveBuffs_ ? MoveSpeedWith(BuffSum(enBuffType::MoveSpeed)) : plain_.moveSpeed;
    }
    float GetBattleUnitAttackDistance() const {
        return mayHaveBuffs_ ? AttackDistanceWith(BuffSum(enBuffType::AttackDistance)) : plain_.attackDistance;
    }
    // Effective maximum blood (changes nothing: the blood is kept within it when a MaxBlood buff comes
    // or goes).
    int GetBattleUnitMaxBlood() const { return MaxBlood(); }
    int MaxBlood() const;
    // Lowers currentBlood to the effective maximum when above.
    void ClampBloodToMax();
    float GetBattleUnitCriticalProb() const;
    float GetBattleUnitCriticalDamage() const;

    // Sum of the values of the stored buffs of a type (0 without one).
    float BuffSum(enBuffType type) const;
    bool HasBuff(enBuffType type) const;

    SkillController* GetWuShenji() const;
    // At most one stored buff per type: a buff whose type is present is not stored. Adding or removing
    // a MaxBlood buff keeps the blood within the new maximum.
    void AddBuff(const std::shared_ptr<BuffController>& buff);
    void RemoveBuff(const BuffController* buff);

    bool isDie() const { return currentBlood <= 0; }
    bool isAlive() const { return currentBlood > 0; }
    virtual bool isHero() const { return false; }
    virtual bool isEnemy() const { return false; }

protected:
    // Works out the three values above for a unit without buffs, from its base values (which do not
    // change in a battle): each controller calls it once its base values are set.
    void KeepPlainValues() {
        plain_ = {AttackSpeedWith(0.0f), MoveSpeedWith(0.0f), AttackDistanceWith(0.0f)};
    }

private:
    // The values with `buffs` the sum of the unit's buffs of their type.
    float AttackSpeedWith(float buffs) const {
        const float v = (1.0f - buffs) * GetBattleUnitNoBuffAttackSpeed();
        const int whole = BattleTruncate(v);
        return whole < 1 ? 0.1f : static_cast<float>(whole);
    }
    float MoveSpeedWith(float buffs) const {
        const float v = (1.0f + buffs) * GetBattleUnitNoBuffMoveSpeed();
        return v < 1.0f ? 1.0f : v;
    }
    float AttackDistanceWith(float buffs) const {
        const float v = (1.0f + buffs) * GetBattleUnitNoBuffAttackDistance();
        return v < 1.0f ? 1.0f : v;
    }

    // False only while the unit carries no buff (AddBuff sets it, RemoveBuff clears it with the last).
    bool mayHaveBuffs_ = false;
    // The values asked for in every step, as they are without buffs (KeepPlainValues).
    struct Plain {
        float attackSpeed = 0.1f;
        float moveSpeed = 1.0f;
        float attackDistance = 1.0f;
    } plain_;
};

class HeroBattleUnitController : public BattleUnitBase {
public:
    // Creates the war-skills (their automatic casting starts at once) and then the god-skill, for a
    // hero of the formation handed to the battle.
    HeroBattleUnitController(const BattleHeroEntry& entry, PreBattleUnitItem* item);
    // The same for a hero at its formation position with its attributes as they are now.
    HeroBattleUnitController(std::shared_ptr<PlayerHeroData> hero, PreBattleUnitItem* item);

    std::shared_ptr<PlayerHeroData> playerHeroData;

    int GetBattleUnitId() const override;
    std::string GetBattleUnitSprite() const override;
    std::string GetSkeletonData() const override;
    std::string GetBattleUnitName() const override;
    int GetBattleUnitNoBuffAttack() const override { return attributes_.attack; }
    float GetBattleUnitNoBuffAttackSpeed() const override { return attributes_.attackSpeed; }
    float GetBattleUnitNoBuffMoveSpeed() const override { return attributes_.moveSpeed; }
    float GetBattleUnitNoBuffAttackDistance() const override { return attributes_.attackDistance; }
    int GetBattleUnitNoBuffMaxBlood() const override { return attributes_.maxBlood; }
    engine::Color GetBloodColor() const override { return {0, 1, 0, 1}; }
    enBattleUnitType GetBattleUnitType() const override;
    float GetBattleUnitNoBuffCriticalProb() const override { return attributes_.criticalProb; }
    int GetBattleUnitLevel() const override;
    float GetBattleUnitNoBuffCriticalDamage() const override { return attributes_.criticalDamage; }
    float GetBattleUnitAttackRestoreBlood() const override { return attributes_.attackRestoreBlood; }
    int GetHalfWidth() const override { return 30; }
    bool isHero() const override { return true; }

    std::string GetWuShenJiSkillSpritePath() const;
    // The hero's formation position (its formation area on the field).
    int FormationPosition() const;
    const BattleUnitAttributes& Attributes() const { return attributes_; }

private:
    // The hero's attributes as the formation gave them at battle start. Level, star, equipment and
    // talents cannot change while a battle runs, so this equals a fresh reading (which decodes many
    // scrambled numbers and would dominate the battle's cost).
    BattleUnitAttributes attributes_;
    int position_ = 0;
    const HeroData* heroData_ = nullptr;
};

class EnemyBattleUnitController : public BattleUnitBase {
public:
    // battleTime: seconds since the battle started in the gold dungeon, 0 elsewhere.
    EnemyBattleUnitController(BattleEnemyData* enemy, PreBattleUnitItem* item, float battleTime);

    BattleEnemyData* battleEnemyData = nullptr;  // shared with the tables

    const EnemyData& Row() const;
    bool isEnemyBoss() const;
    // The boss's war-skill: one of its candidates drawn from the battle's random source (-1 without any).
    static int GetBossZhanJiId(const BossEnemyData& boss, GameRandom& random);

    int GetBattleUnitId() const override { return battleEnemyData->enemyId; }
    std::string GetBattleUnitSprite() const override { return "EnemyImages/2"; }
    std::string GetSkeletonData() const override;
    std::string GetBattleUnitName() const override;
    int GetBattleUnitNoBuffAttack() const override { return battleEnemyData->GetEnemyAttack(); }
    float GetBattleUnitNoBuffAttackSpeed() const override;
    float GetBattleUnitNoBuffMoveSpeed() const override { return Row().moveSpeed; }
    float GetBattleUnitNoBuffAttackDistance() const override { return Row().attackDistance; }
    int GetBattleUnitNoBuffMaxBlood() const override { return battleEnemyData->GetEnemyBlood(); }
    engine::Color GetBloodColor() const override { return {1, 0, 0, 1}; }
    enBattleUnitType GetBattleUnitType() const override { return Row().battleUnitType; }
    float GetBattleUnitNoBuffCriticalProb() const override { return Row().criticalProb; }
    int GetBattleUnitLevel() const override { return battleEnemyData->enemyLevel; }
    float GetBattleUnitNoBuffCriticalDamage() const override { return Row().criticalDamage; }
    int GetHalfWidth() const override { return isEnemyBoss() ? 100 : 30; }
    bool isEnemy() const override { return true; }

private:
    const EnemyData* row_ = nullptr;
};

