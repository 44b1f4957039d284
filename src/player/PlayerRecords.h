// What the player owns and has done: heroes, equipment, item stacks, cleared levels, talents, shop
// state, summon timers, dungeon attempts, task states, daily statistics, towers, settings, identity.
//
// Scrambled numbers follow the data layer's convention (data/Scrambled.h): the field `heroLevel_`
// holds the scrambled text, `heroLevel()` reads and `set_heroLevel(v)` writes the plain value.
//
// Maps are OrderedMap (insertion order, which saves and screens keep); a pointer to a value in
// one is invalidated when the map grows. Heroes, equipment and item stacks are shared objects
// (PlayerDatas holds std::shared_ptr) so screens and rules may keep them.
//
// Date-times come from PlayerClock::Now() (the game's server-anchored clock once the rules set it).
// Derived values read the static tables of GameDatas and, for prompts and worn equipment, the live
// collections of PlayerDatas. Operations that the game saves at once (SetIsNotNew, RandomNewZhanJi,
// InitTodayDatas, DoViewAd) call the matching PlayerDatas::Save... themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "data/OrderedMap.h"
#include "data/Scrambled.h"
#include "player/DateTime.h"

class HeroData;
class EquipmentData;
class EquipmentEntryData;
class ShopGoodsData;
class TalentData;
class BattleUnitAttributes;

class PlayerEquipmentData;

// An ordinary owned item stack, and the base of heroes and equipment.
class PlayerItemData {
public:
    PlayerItemData() = default;
    PlayerItemData(int itemId, int count) : itemId(itemId) { set_itemCount(count); }
    virtual ~PlayerItemData() = default;
    PlayerItemData(const PlayerItemData&) = default;
    PlayerItemData& operator=(const PlayerItemData&) = default;

    int itemId = 0;
    Scrambled<int, -1> itemCount_;

    int itemCount() const { return itemCount_.get(); }
    void set_itemCount(int v) { itemCount_.set(v); }
};

class PlayerHeroData : public PlayerItemData {
public:
    PlayerHeroData() { set_itemCount(1); }
    PlayerHeroData(int itemId, int bagPosnr);

    int bagPosnr = 0;
    Scrambled<int, 1> heroLevel_;
    Scrambled<int, 0> currentExp_;
    Scrambled<int, 0> heroStar_;
    int arrayingPositionId = -1;
    bool isNew = true;
    OrderedMap<int, int> zhanJiList;  // war-skill slot -> skill id

    int heroLevel() const { return heroLevel_.get(); }
    void set_heroLevel(int v) { heroLevel_.set(v); }
    int currentExp() const { return currentExp_.get(); }
    void set_currentExp(int v) { currentExp_.set(v); }
    int heroStar() const { return heroStar_.get(); }
    void set_heroStar(int v) { heroStar_.set(v); }

    const HeroData& GetHeroData() const;
    // Every piece in PlayerDatas::playerEquipmentDataList worn by this hero, keyed by slot, in the
    // order the pieces stand in the list (the first piece found wins a slot).
    OrderedMap<enEquipmentPosition, std::shared_ptr<PlayerEquipmentData>> GetPlayerEquipmentDataList() const;

    int GetUpgradeNeedExp() const;              // trunc(10 * level^1.2), single precision
    int GetUpgradeHeroStartNeedCount() const;   // star * 5 + 10
    int GetMaxZhanJiCount() const;              // star / 5
    // Draws a war-skill into the slot and saves the heroes. Returns false (and changes nothing) when
    // the drawn quality has no war-skill in the skill table.
    bool RandomNewZhanJi(int positionId);

    BattleUnitAttributes GetHeroAttributes() const;
    int GetHeroBattleValue() const;

    void SetIsNotNew();  // clears isNew and saves the heroes

    // Markers on the hero screens: an improvement is possible now.
    bool IsUpgradeHeroLevel() const;
    bool IsUpgradeHeroStart() const;
    bool IsAddNewHeroZhanJi() const;
    std::vector<enEquipmentPosition> IsEquipEquipment() const;
    std::vector<enEquipmentPosition> IsUpgradeEquipmentLevel() const;
    std::vector<enEquipmentPosition> IsUpgradeEquipmentStar() const;
    std::vector<enEquipmentPosition> IsUnlockEquipmentEntryPosition() const;
    std::vector<enEquipmentPosition> IsChangeEquipment() const;
};

class PlayerEquipmentEntryData {
public:
    PlayerEquipmentEntryData() = default;
    PlayerEquipmentEntryData(int entryId, float value) : entryId(entryId) { set_entryValue(value); }

    int entryId = 0;
    Scrambled<float> entryValue_;

    float entryValue() const { return entryValue_.get(); }
    void set_entryValue(float v) { entryValue_.set(v); }

    const EquipmentEntryData& GetEquipmentEntryData() const;
};

class PlayerEquipmentData : public PlayerItemData {
public:
    PlayerEquipmentData() { set_itemCount(1); }
    explicit PlayerEquipmentData(int itemId) {
        this->itemId = itemId;
        set_itemCount(1);
    }

    Scrambled<int, 1> equipmentLevel_;
    Scrambled<int, 0> equipmentStar_;
    Scrambled<float> initAttackBonusRate_;
    Scrambled<float> initBloodBonusRate_;
    int playerHeroBagPosnr = -1;
    int unlockEntryPositionCount = 0;
    OrderedMap<int, PlayerEquipmentEntryData> entryDatas;  // entry position -> entry

    int equipmentLevel() const { return equipmentLevel_.get(); }
    void set_equipmentLevel(int v) { equipmentLevel_.set(v); }
    int equipmentStar() const { return equipmentStar_.get(); }
    void set_equipmentStar(int v) { equipmentStar_.set(v); }
    float initAttackBonusRate() const { return initAttackBonusRate_.get(); }
    void set_initAttackBonusRate(float v) { initAttackBonusRate_.set(v); }
    float initBloodBonusRate() const { return initBloodBonusRate_.get(); }
    void set_initBloodBonusRate(float v) { initBloodBonusRate_.set(v); }

    const EquipmentData& GetEquipmentData() const;
    bool IsEquip() const { return playerHeroBagPosnr != -1; }
    int Quality() const;  // the piece's quality number (0 = N ... 5 = LG)

    float GetEntryValue(enEquipmentEntryType entryType) const;
    float GetAttackBonusRate() const;
    float GetBloodBonusRate() const;
    int GetNextQualityItemId() const;
    int GetConsumeUpgradeStarItemCount() const;
    int GetDismantleEquipmentEssenceCount() const;
    int GetConsumeEquipmentEssenceCount() const;
    int GetUpgradeConsumeGoldCount() const;
};

class PlayerLevelData {
public:
    PlayerLevelData() = default;
    PlayerLevelData(int levelId, int passStar, float minTime) : levelId(levelId), minTime(minTime) {
        set_passStar(passStar);
    }

    int levelId = 0;
    Scrambled<int, 0> passStar_;
    float minTime = 0.0f;

    int passStar() const { return passStar_.get(); }
    void set_passStar(int v) { passStar_.set(v); }
};

class PlayerTalentData {
public:
    PlayerTalentData() = default;
    explicit PlayerTalentData(int talentId) : talentId(talentId) {}

    int talentId = 0;
    Scrambled<int, 0> talentLevel_;

    int talentLevel() const { return talentLevel_.get(); }
    void set_talentLevel(int v) { talentLevel_.set(v); }

    const TalentData& GetTalentData() const;
};

class PlayerTaskData {
public:
    OrderedMap<int, enTaskStatus> taskStatuss;
    enTaskStatus GetTaskStatus(int taskId) const;
};

class PlayerShopGoodsData {
public:
    PlayerShopGoodsData() = default;
    explicit PlayerShopGoodsData(int goodsId) : goodsId(goodsId) { set_viewAdCount(0); }

    int goodsId = 0;
    bool isSold = false;
    Scrambled<int, 0> viewAdCount_;

    int viewAdCount() const { return viewAdCount_.get(); }
    void set_viewAdCount(int v) { viewAdCount_.set(v); }

    const ShopGoodsData& GetShopGoodsData() const;
};

class PlayerShopData {
public:
    PlayerShopData();  // every shop last refreshed at the minimum date-time, no prompt

    OrderedMap<int, PlayerShopGoodsData> playerShopGoodsDatas;  // goods on offer, by goods id
    OrderedMap<enShopType, DateTime> lastAutoRefreshGoodsTime;
    OrderedMap<enShopType, bool> shopIsPrompts;

    double GetAutoRefreshGoodsRemainder(enShopType shopType) const;
};

class PlayerCallHeroData {
public:
    PlayerCallHeroData();  // times "now", the single summon free, 3 ad summons

    bool isCallOneEnable = true;
    bool isCallTenEnable = false;
    DateTime lastEnableCallOneHeroTime;
    DateTime lastEnableCallTenHeroTime;
    DateTime lastInitAdEnableCallOneHeroTime;
    int adEnableCallOneHeroCount = 3;

    double GetEnableCallOneHeroRemainder() const;
    double GetEnableCallTenHeroRemainder() const;
    double GetAdEnableCallOneHeroCountRemainder() const;
};

class PlayerDungeonsData {
public:
    PlayerDungeonsData() = default;
    explicit PlayerDungeonsData(enDungeonsType type);  // full attempts, times "now", 99 ad attempts

    enDungeonsType dungeonsType = enDungeonsType::EquipmentDungeons;
    int enableCount = 0;
    DateTime lastAddEnableCountTime;
    DateTime lastInitAdEnableTime;
    int adEnableCount = 0;

    bool isEnable() const { return enableCount > 0; }  // computed, never saved

    double GetEnableRemainder() const;
    double GetAdEnableRemainder() const;
};

class PlayerStatisticsData {
public:
    PlayerStatisticsData();  // lastInitTime "now", every counter 0

    DateTime lastInitTime;
    int viewAdCountToday = 0;
    int passLevelCountToday = 0;
    int cellHeroCountToday = 0;
    int upgradeHeroLevelCountToday = 0;
    int upgradeHeroStarCountToday = 0;
    int upgradeEquipmentLevelCountToday = 0;
    int upgradeEquipmentStarCountToday = 0;
    int viewAdCount = 0;

    double GetInitRemainder() const;
    // Clears the daily counters, moves lastInitTime on by whole days and saves the statistics.
    void InitTodayDatas();
    // One more ad watched today and in all; saves the statistics.
    void DoViewAd();
};

class PlayerTowerData {
public:
    PlayerTowerData() = default;
    explicit PlayerTowerData(int towerId) : towerId(towerId) {}

    int towerId = 0;
    int adCount = 0;
    bool isActive = false;
};

class PlayerSetData {
public:
    bool isMusicOpen = true;
    bool isSoundOpen = true;
    bool isAgreenPrivacyPolicy = false;
};

class UserDatas {
public:
    std::string userId;
    DateTime createDateTime;
    bool isClaimWeChat = false;
};
