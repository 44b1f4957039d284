// The records of the game's static tables (see GameDatas.h for the tables that hold them), plus the
// two computed records every battle passes around (BattleUnitAttributes, BattleResultData) and the
// server configuration record.
//
// Fields are public and keep the names and declaration order of the game's data model.
// Scrambled numbers follow the convention of Scrambled.h: the field ends in an underscore
// (attack_, a Scrambled<int>) and the property is a pair of member functions without it
// (attack() reads, set_attack(v) writes).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "data/Scrambled.h"

// One game item of any kind. Heroes and equipment are derived records that replace the plain item of
// the same id in GameDatas::gameItemDatas.
class ItemData {
public:
    ItemData() = default;
    ItemData(const ItemData&) = default;
    ItemData& operator=(const ItemData&) = default;
    ItemData(ItemData&&) = default;
    ItemData& operator=(ItemData&&) = default;
    virtual ~ItemData() = default;

    int itemId = 0;
    enItemType itemType = enItemType::Item;
    std::string itemName;
    enItemQuality itemQuality = enItemQuality::N;
    std::string itemDescription;  // line breaks are "\r\n"
    float itemValue = 0;          // kind-specific amount
    bool isUpgrade = false;       // can be composed into the item whose id is one higher

    // Copies every ItemData field of this record into target.
    void CopyItemData(ItemData& target) const;
};

// One hero kind.
class HeroData : public ItemData {
public:
    int wuShenJiId = 0;  // skill id of the hero's god-skill
    Scrambled<int> attack_;
    Scrambled<int> maxBlood_;
    Scrambled<float> attackGrow_;
    Scrambled<float> bloodGrow_;
    float criticalProb = 0;
    float criticalDamage = 0;
    float attackSpeed = 0;
    float moveSpeed = 0;
    enBattleUnitType battleUnitItemType = enBattleUnitType::Melee;
    enBattleUnitFeature battleUnitItemFeature = enBattleUnitFeature::Defense;
    float attackDistance = 0;

    int attack() const { return attack_.get(); }
    void set_attack(int v) { attack_.set(v); }
    int maxBlood() const { return maxBlood_.get(); }
    void set_maxBlood(int v) { maxBlood_.set(v); }
    float attackGrow() const { return attackGrow_.get(); }
    void set_attackGrow(float v) { attackGrow_.set(v); }
    float bloodGrow() const { return bloodGrow_.get(); }
    void set_bloodGrow(float v) { bloodGrow_.set(v); }
};

// One equipment kind.
class EquipmentData : public ItemData {
public:
    enEquipmentPosition position = enEquipmentPosition::Weapon;
    int defaultTermNum = 0;  // entry positions open on a new piece
    int maxTermNum = 0;      // most entry positions
    int minTermQuality = 0;  // entry qualities of its random entries, both ends included
    int maxTermQuality = 0;
};

class SkillData {
public:
    int id = 0;
    int skillFeature = 0;
    enItemQuality skillQuality = enItemQuality::N;
    std::string skillName;
    std::string skillDescribe;
    float cd = 0;  // cool-down, seconds
    enSkillType skillType = enSkillType::WuShenJi;
    enSkillResultType resultType = enSkillResultType::Damage;
    enSkillTargetType targetType = enSkillTargetType::MinBloodEnemy;
    enSkillRangeType rangeType = enSkillRangeType::TargetCircularTeammate;
    float rangeValue = 0;
    enSkillValueGetType valueGetType = enSkillValueGetType::NULL_;
    float skillValue = 0;
    float skillSpaceTime = 0;
    enBuffType buffType = enBuffType::NULL_;
    float duration = 0;
};

class EnemyData {
public:
    int enemyId = 0;
    enEnemyType enemyType = enEnemyType::Ordinary;
    std::string enemyName;
    enBattleUnitType battleUnitType = enBattleUnitType::Melee;
    int initAttack = 0;
    int initMaxBlood = 0;
    float attackGrow = 0;
    float bloodGrow = 0;
    float criticalProb = 0;
    float criticalDamage = 0;
    float attackSpeed = 0;  // attacks per second
    float moveSpeed = 0;
    float attackDistance = 0;
};

// One enemy entry of a level or a dungeon (an OrdinaryEnemyData wave or a BossEnemyData).
class BattleEnemyData {
public:
    explicit BattleEnemyData(enBattleType type) : battleType(type) {}
    BattleEnemyData(const BattleEnemyData&) = default;
    BattleEnemyData& operator=(const BattleEnemyData&) = default;
    virtual ~BattleEnemyData() = default;

    int enemyId = 0;
    enBattleType battleType;
    int enemyLevel = 0;  // dungeon entries: set by the battle from the commander level

    // The EnemyData of enemyId (GameDatas::enemyDatas); throws std::out_of_range when it is missing,
    // which LoadGameDatas rules out.
    const EnemyData& GetEnemyData() const;
    // initAttack + attackGrow x (enemyLevel - 1) in single precision, truncated toward zero.
    int GetEnemyAttack() const;
    // initMaxBlood + bloodGrow x (enemyLevel - 1) in single precision, truncated toward zero.
    int GetEnemyBlood() const;
};

// A spawn wave of ordinary enemies.
class OrdinaryEnemyData : public BattleEnemyData {
public:
    explicit OrdinaryEnemyData(enBattleType type) : BattleEnemyData(type) {}
    float delayTime = 0;
    float createSpaceTime = 0;
    int createEnemyCount = 0;
    int createCount = 0;
};

class EnemySkillData {
public:
    // 0: skillValue is one skill id; 1: every war-skill whose skillFeature equals skillValue;
    // 2: every war-skill whose skillQuality equals skillValue.
    std::uint8_t isRandomSkill = 0;
    int skillValue = 0;
    friend bool operator==(const EnemySkillData&, const EnemySkillData&) = default;
};

class BossEnemyData : public BattleEnemyData {
public:
    explicit BossEnemyData(enBattleType type) : BattleEnemyData(type) {}
    float createBossTimeNode = 0;
    std::vector<EnemySkillData> skillDataList;
};

class LevelDropData {
public:
    int droppedItemId = 0;
    Scrambled<int> droppedItemNum_;
    int droppedItemNum() const { return droppedItemNum_.get(); }
    void set_droppedItemNum(int v) { droppedItemNum_.set(v); }
};

// One campaign level.
class LevelData {
public:
    int levelId = 0;
    int levelChapter = 0;  // chapter number, 1 upward
    std::string levelName;
    int playerStarLevel = 0;
    int mapId = 0;
    std::vector<float> starOrderList;  // survival rates needed for 1, 2 and 3 stars
    // Ordinary waves first, then bosses, each in table order.
    std::vector<std::unique_ptr<BattleEnemyData>> enemyDataList;
    // Drop group (the star number 0 to 3) -> drops, groups in table order.
    OrderedMap<int, std::vector<LevelDropData>> levelDropDatas;
};

class DungeonsDropData {
public:
    int droppedItemId = 0;
    Scrambled<int> droppedItemNum_;
    float droppedRate = 0;  // chance 0 to 1
    int droppedItemNum() const { return droppedItemNum_.get(); }
    void set_droppedItemNum(int v) { droppedItemNum_.set(v); }
};

class DungeonsData {
public:
    int id = 0;
    std::string name;
    enDungeonsType dungeonsType = enDungeonsType::EquipmentDungeons;
    int mapId = 0;
    std::vector<std::unique_ptr<BattleEnemyData>> enemyDataList;  // ordinary waves, then bosses
    std::vector<DungeonsDropData> dungeonsDropDataList;
};

class EquipmentAttributeBonusData {
public:
    enEquipmentPosition equipmentPosition = enEquipmentPosition::Weapon;
    float minAttackBonusRate = 0;
    float maxAttackBonusRate = 0;
    float minBloodBonusRate = 0;
    float maxBloodBonusRate = 0;
};

// One possible random equipment entry.
class EquipmentEntryData {
public:
    int entryId = 0;
    int quality = 0;  // 1 to 7, 7 highest
    float randomProb = 0;  // relative weight
    enEquipmentEntryType entryType = enEquipmentEntryType::Attack;
    float minValue = 0;
    float maxValue = 0;
};

class ShopGoodsData {
public:
    int goodsId = 0;  // 0-based row of the shop table
    int itemId = 0;
    enShopType shopType = enShopType::ResourceShop;
    float prop = 0;  // weight in a shop refresh
    Scrambled<int> sellCount_;  // amount sold at once
    enBuyType buyType = enBuyType::Gold;
    int buyConsumeCount = 0;  // gold price, or ads to watch

    int sellCount() const { return sellCount_.get(); }
    void set_sellCount(int v) { sellCount_.set(v); }
};

class TaskData {
public:
    int taskId = 0;
    enTaskType taskType = enTaskType::Independent;
    enTaskConditionType conditionType = enTaskConditionType::BattleValue;
    Scrambled<int> conditionValue_;
    int taskGroupId = 0;
    std::string taskName;
    std::string taskDesc;
    // Reward type -> item id -> scrambled count, in table order.
    OrderedMap<enTaskRewardType, OrderedMap<int, Scrambled<int>>> taskRewards;

    int conditionValue() const { return conditionValue_.get(); }
    void set_conditionValue(int v) { conditionValue_.set(v); }

    // A new map item id -> plain count for the reward type (empty when the task has none).
    OrderedMap<int, int> GetTaskRewards(enTaskRewardType rewardType) const;
};

class TalentData {
public:
    int talentId = 0;
    enTalentType talentType = enTalentType::MeleeDamage;
    enTalentGainType talentGainType = enTalentGainType::Attack;
    int maxLevel = 0;
    OrderedMap<int, int> preTalentIds;        // prerequisite talent id -> level it must have
    OrderedMap<int, float> talentGainValues;  // talent level -> gain at that level
};

class TowerData {
public:
    int towerId = 0;
    enTowerUnlockType unlockType = enTowerUnlockType::Gold;
    int unlockValue = 0;  // gold price or ads to watch; 0 means owned from the start
};

class CallProbData {
public:
    double prob = 0;  // relative summon weight
    int count = 0;    // amount granted when drawn
};

class StrategyData {
public:
    std::string strategyString;
    int buttonClickId = 0;
};

// Computed attributes of a battle unit.
class BattleUnitAttributes {
public:
    int attack = 0;
    int maxBlood = 0;
    float criticalProb = 0;
    float criticalDamage = 0;
    float attackSpeed = 0;
    float moveSpeed = 0;
    float attackDistance = 0;
    float attackRestoreBlood = 0;
};

// Outcome of a battle.
class BattleResultData {
public:
    int battleStar = -1;  // -1 defeat, else 0 to 3
    OrderedMap<int, int> dropItemDatas;  // item id -> count
    int addExp = 0;
};

// A display colour: red, green, blue and opacity, each 0 to 255.
struct GameColor {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
    friend bool operator==(const GameColor&, const GameColor&) = default;
};

class VersionSetData {
public:
    int version = 0;
    int setData = 0;
};

// The server configuration; both maps are absent until the server answered.
class ServerConfigData {
public:
    std::optional<OrderedMap<enChannelId, VersionSetData>> weChatChannelVersionDatas;
    std::optional<OrderedMap<enChannelId, VersionSetData>> antiAddictionChannelVersionDatas;

    // True when the map has an entry for the channel whose version is at least appVersion and whose
    // setData is 1.
    bool IsShowWeChat(enChannelId channel, int appVersion) const;
    bool IsShowWeChat(enChannelId channel) const { return IsShowWeChat(channel, AppVersionNumber()); }
    // False only when the map has an entry for the channel with appVersion >= entry.version and
    // entry.setData 0; true otherwise (also before the server answered).
    bool IsAntiAddiction(enChannelId channel, int appVersion) const;
    bool IsAntiAddiction(enChannelId channel) const { return IsAntiAddiction(channel, AppVersionNumber()); }

    // The application's version number: the build's version text read as an integer; a dotted
    // version ("1.2.0") reads as its digits joined ("120"). 0 when it holds no digit.
    static int AppVersionNumber();
    static int VersionNumber(std::string_view versionText);
};
