// GameDatas: the game's static configuration - the tables read once at start-up from the
// comma-separated resources under "GameDatas/", the built-in tables and the fixed game constants.
//
// Start-up calls LoadGameDatas() once, before the player state is read; afterwards the tables are
// read (dungeon enemy entries also get their level written by the battle). A missing resource, a short
// row, a field that is not a number or not a declared enumeration value, a duplicate key or a reference
// to a missing record stops loading with a GameDataError naming the table, the row (1-based) and the
// field; the tables are then left empty.
//
// Text comes through a TextReader so tests can feed small fixtures; the default reads
// "<assets root>/<path>" (or "<path>.txt") below FK_ASSETS_DIR unless start-up sets another root.
//
// Dictionaries are OrderedMaps: they iterate in table (file) order.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "data/OrderedMap.h"

class GameDataError : public std::runtime_error {
public:
    GameDataError(std::string table, int row, std::string field, std::string problem);

    const std::string& table() const { return table_; }  // resource path, e.g. "GameDatas/HeroDatas"
    int row() const { return row_; }                      // 1-based; 0 when the whole table is at fault
    const std::string& field() const { return field_; }   // column name; empty for a whole row or table
    const std::string& problem() const { return problem_; }

private:
    std::string table_;
    int row_;
    std::string field_;
    std::string problem_;
};

// Reads a text resource by its path ("GameDatas/GameItemDatas"); nullopt when it does not exist.
using TextReader = std::function<std::optional<std::string>(const std::string& path)>;

class GameDatas {
public:
    // ---- constants ------------------------------------------------------------------------------
    static constexpr char SplitChar = ',';
    static constexpr std::string_view LineString = "\r\n";
    static constexpr int EnableCallOneHeroSpaceTime = 1;   // hours until the single summon is free again
    static constexpr int EnableCallOneTenSpaceTime = 24;   // hours until the ten-summon is free again
    static constexpr int MaxAdEnableCallOneHeroCount = 3;  // ad-unlocked single summons per period
    static constexpr int InitAdEnableSpaceTime = 1;        // hours after which ad counters refill
    static constexpr int MaxAdEnableDungonCount = 99;      // ad-unlocked dungeon attempts per period
    static constexpr int InitPlayerStatisticsDataSpaceTime = 24;  // hours between daily resets
    static constexpr int MaxHeroLevel = 100;
    static constexpr int MaxHeroStar = 25;
    static constexpr int UnlockGainSkillStarCount = 5;  // stars per additional war-skill slot
    static constexpr float HeroStarAttackGrowAddRate = 0.01f;
    static constexpr float HeroStarBloodGrowAddRate = 0.02f;
    static constexpr float HeroStarcriticalProbAddRate = 0.01f;
    static constexpr float HeroStarCriticalDamageAddRate = 0.02f;
    static constexpr float HeroStarAttackSpeedAddRate = 0.02f;
    static constexpr float HeroStarMoveSpeedAddRate = 0.02f;
    static constexpr float HeroStarAttackDistanceAddRate = 0.02f;
    static constexpr int HeroDecomposeSuiPianCount = 10;  // fragments for one duplicate hero
    static constexpr int MaxEquipmentLevel = 100;
    static constexpr int MaxEquipmentStar = 50;
    static constexpr int UpgradeEquipmentQualityStarCount = 10;  // stars per equipment quality step
    static constexpr float EquipmentLevelAddRate = 0.008f;
    static constexpr float EquipmentQualityInitAddRate = 0.25f;
    static constexpr float EquipmentQualityAddRate = 0.1f;
    static constexpr int MaxFightingSkillCount = 5;         // most war-skills of a hero
    static constexpr int UpgradeNeedTalentPointCount = 10;  // talent points per talent level
    static constexpr int LevelStarPlayerExp = 10;           // commander experience per new star
    static constexpr int ItemUpgradeCount = 2;              // items consumed per composing step
    static constexpr int GoldDungeonsBattleAddTimeSpace = 10;  // seconds per rise of dungeon enemy levels
    static constexpr float GoldDungeonsBattleAddRate = 0.1f;   // rise per step, share of commander level
    static constexpr std::string_view AttackAnimationName = "attack";
    static constexpr std::string_view DieAnimationName = "die";
    static constexpr std::string_view IdleAnimationName = "idle";
    static constexpr std::string_view MoveAnimationName = "move";
    static constexpr std::string_view WuShenJiSkillAnimationName = "skills";
    static constexpr std::string_view ZhanJiSkillAnimationName = "cast";
    static constexpr std::string_view NoUserRewardString = "未完整观看赞助商广告，无法获得奖励。";
    static constexpr std::string_view NoRewardVedioAd =
        "广告资源还未加载完成，请<color=#EE5E1F>等待3秒后</color>再次尝试。";

    // ---- built-in tables --------------------------------------------------------------------------
    static OrderedMap<enShopType, float> RefreshShopSpaceTimes;        // hours between shop refreshes
    static OrderedMap<enDungeonsType, float> EnableDungeonsSpaceTimes; // hours to regain one attempt
    static OrderedMap<enDungeonsType, int> DungeonsMaxCount;           // most stored attempts
    static OrderedMap<enItemQuality, GameColor> qualityColors;
    static OrderedMap<enItemQuality, float> zhanJiQualityZhanLis;      // war-skill battle-value factor
    static OrderedMap<int, int> wechatRewards;                         // one-time gift: item id -> count
    static ServerConfigData serverConfigData;                          // filled by the server link

    // ---- tables read from the resources -----------------------------------------------------------
    static OrderedMap<int, std::unique_ptr<ItemData>> gameItemDatas;  // heroes and equipment derived
    static int goldItemId;
    static int talentPointId;
    static int equipmentEssenceId;
    static OrderedMap<enItemQuality, int> heroComposeDatas;  // fragments needed to compose a hero
    static std::array<double, 6> heroQualityProbs;           // one slot per quality
    static OrderedMap<int, LevelData> levelDatas;
    static OrderedMap<int, SkillData> skillDatas;
    static OrderedMap<enEquipmentPosition, EquipmentAttributeBonusData> equipmentAttributeBonusDatas;
    static OrderedMap<enItemQuality, int> dismantleEquipmentDatas;       // essence gained by dismantling
    static OrderedMap<enItemQuality, int> consumeEquipmentEssenceDatas;  // essence base cost
    static OrderedMap<int, EquipmentEntryData> equipmentEntryDatas;
    static OrderedMap<int, ShopGoodsData> shopGoodsDatas;  // goodsId = 0-based row
    static OrderedMap<int, EnemyData> enemyDatas;
    static OrderedMap<int, CallProbData> heroCallProbDatas;  // the summon pool
    static OrderedMap<int, TaskData> taskDatas;
    static OrderedMap<int, DungeonsData> dungenonsDatas;
    static OrderedMap<int, TalentData> talentDatas;
    static OrderedMap<int, int> playerLevelExpDatas;  // commander level -> experience to leave it
    static OrderedMap<enGoldConsumeType, int> goldConsumeTypeDatas;
    static OrderedMap<int, TowerData> towerDatas;
    static OrderedMap<enItemQuality, double> zhanJiRates;  // war-skill quality weights
    static std::vector<StrategyData> strategyDataList;
    static std::vector<std::string> pingBiCiList;  // banned words, then ",", "\r\n" and " "

    // ---- lookups (nullptr when missing or of another kind) ----------------------------------------
    static ItemData* FindItemData(int itemId);
    static HeroData* FindHeroData(int itemId);
    static EquipmentData* FindEquipmentData(int itemId);

    // ---- text source -------------------------------------------------------------------------------
    static void SetTextReader(TextReader reader);
    static void SetAssetsRoot(const std::string& root);  // default reader below another root
    static TextReader FileTextReader(std::string root);  // reads "<root>/<path>" or "<root>/<path>.txt"
    // The text of a resource through the current reader (a leading UTF-8 byte-order mark removed).
    static std::optional<std::string> ReadTextResource(const std::string& path);

    // ---- loading ------------------------------------------------------------------------------------
    // Loads tables 1 to 22 in order (emptying them first) and checks every cross-reference; throws
    // GameDataError and leaves the tables empty on failure.
    static void LoadGameDatas();
    // The same, reporting the failure instead of throwing.
    static std::optional<GameDataError> TryLoadGameDatas();
    // Empties every table read from the resources (the built-in tables stay).
    static void ClearGameDatas();

    // One loader per table; each appends to its table (only LoadPingBiCi empties its list first), so
    // loading a table twice fails on its first key. Tables 2 and 8 need table 1.
    static void LoadGameItemDatas();
    static void LoadHeroDatas();
    static void LoadHeroComposeDatas();
    static void LoadHeroQualityProbs();
    static void LoadLevelDatas();  // levels with their waves, boss skills, bosses and drops
    static void LoadSkillDatas();
    static void LoadEquipmentAttributeBonusDatas();
    static void LoadEquipmentDatas();
    static void LoadEquipmentEssenceDatas();
    static void LoadEquipmentEntryDatas();
    static void LoadShopGoodsDatas();
    static void LoadEnemyDatas();
    static void LoadHeroCallProbsDatas();
    static void LoadTaskDatas();      // tasks and their rewards
    static void LoadDungeonsDatas();  // dungeons with their waves, boss skills, bosses and drops
    static void LoadTalentDatas();    // talents, prerequisites and gains
    static void LoadPlayerLevelExpDatas();
    static void LoadGoldConsumeTypeDatas();
    static void LoadTowerDatas();
    static void LoadZhanJiRateDatas();
    static void LoadStrategyDatas();
    static void LoadPingBiCi();

    // Checks that every id a table refers to exists (skills of heroes and bosses, enemies of levels and
    // dungeons, items of drops, shops, the summon pool, task rewards and the one-time gift, talent
    // prerequisites). LoadGameDatas runs it after the last table.
    static void CheckReferences();
};
