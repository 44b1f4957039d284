// GameCore: every rule that changes the player's state outside a battle, the game clock and the
// periodic timer routine, and the rules that start and settle battles.
//
// A static facade. Every rule runs on the main thread, checks its preconditions in a fixed order,
// changes the records of PlayerDatas, saves what it touched and re-checks the tasks whose
// condition it may have changed. All saves of one rule call (including the rules it calls in
// turn) form ONE commit of the key-value store: if the program dies half-way, the store holds the
// state from before the rule or after it, never a mix. Each part of the save that a rule touched
// is written once, when the outermost rule finishes, however often the rule changed it.
//
// Result codes: 0 success, negative values for refusals (one meaning each per rule, listed with
// the rule), 1 where a chance-based attempt paid its cost and missed. DataErrorCode (-99) means
// the game content or the records passed in are not what the rule needs (a quality step without
// a next item, a war-skill quality without skills, a scroll for a hero without a dungeon, a stack
// the player does not own, ...): the rule changed nothing and wrote a log line. The same code is
// returned when the store fails during a rule; the store then keeps the state from before it.
//
// Records are passed as the shared pointers PlayerDatas holds; a null pointer is a data error.
//
// Clock: GetCurrentDateTime() is the server time obtained at start-up plus the whole seconds the
// monotonic counter has advanced since that moment. The server link calls SetServerTime once it
// has the time; tests set it and drive the counter through SetMonotonicMillisecondsSource.
//
// Timer routine: CheckTimerOnce() is one run of the periodic routine (summons, ad allowances,
// shops, the daily reset, dungeon attempts). CheckTimerIe() runs it once and hands it to the
// frame-routine starter (SetTimerRoutineStarter), which the shell wires to an engine routine that
// calls it at the end of every frame. Init() makes PlayerDatas start it at the end of a read.
//
// Wiring at start-up (the shell):
//   GameCore::Init();
//   GameCore::SetServices(std::make_shared<MyServices>());     // upload, store review, ads, prompts
//   GameCore::SetTimerRoutineStarter([](std::function<void()> run) { /* engine routine: run() at
//                                                                     the end of every frame */ });
//   WebController hooks.onServerTime = [](WebDateTime t, std::int64_t startUpSeconds) {
//       GameCore::SetServerTime(DateTime::FromUnixSeconds(floor<seconds>(t).time_since_epoch().count()),
//                               startUpSeconds * 1000); };
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Enums.h"
#include "data/GameDataRecords.h"
#include "data/OrderedMap.h"
#include "player/DateTime.h"
#include "player/PlayerRecords.h"
#include "rules/GameServices.h"

class GameRandom;

// One hero of the formation as a battle starts: the hero, its formation position and its attributes
// (level, star, equipment and talents included; they cannot change while the battle runs).
struct BattleHeroEntry {
    std::shared_ptr<PlayerHeroData> hero;
    int position = 0;
    BattleUnitAttributes attributes;
};

class GameCore {
public:
    static constexpr int DataErrorCode = -99;

    // ---- wiring ---------------------------------------------------------------------------------
    // Points the player records' clock at GetCurrentDateTime and makes PlayerDatas start the timer
    // routine at the end of ReadPlayerDatas. Call once at start-up (tests call it in their set-up).
    static void Init();
    // The services the rules call on; nullptr restores the default (log only).
    static void SetServices(std::shared_ptr<IGameServices> services);
    static IGameServices& Services();

    // ---- clock ----------------------------------------------------------------------------------
    // The server time obtained now (the monotonic counter is read at this call).
    static void SetServerTime(DateTime serverDateTime);
    // The server time obtained when the monotonic counter read startUpMilliseconds.
    static void SetServerTime(DateTime serverDateTime, std::int64_t startUpMilliseconds);
    // The monotonic counter in milliseconds; empty restores platform::GetStartUpTime.
    static void SetMonotonicMillisecondsSource(std::function<std::int64_t()> source);
    static bool HasServerTime();
    // Until SetServerTime was called the clock is anchored at the device clock (UTC) on first use.
    static DateTime GetCurrentDateTime();

    // ---- timer routine --------------------------------------------------------------------------
    using FrameRoutineStarter = std::function<void(std::function<void()> runAtEndOfEveryFrame)>;
    static void SetTimerRoutineStarter(FrameRoutineStarter starter);
    // Runs the routine once and, the first time only, hands CheckTimerOnce to the starter.
    static void CheckTimerIe();
    // One run: single summon, ten-summon, ad summons, the four shops, the daily reset, dungeons.
    static void CheckTimerOnce();

    // ---- items and gold -------------------------------------------------------------------------
    // Grants an item by its kind: one new piece of equipment (addCount ignored), one hero (or 10
    // fragments of a hero already owned), else addCount onto the item's stack. Returns what
    // received it; nullptr for an unknown item or a non-positive count of an ordinary item.
    static std::shared_ptr<PlayerItemData> AddPlayerItem(int itemId, int addCount);
    // Removes a piece of equipment or a hero, or takes consumeCount from a stack (a stack at 0 is
    // removed). Refuses (log only) a count <= 0, a stack the player does not own, or more than owned.
    static void ConsumePlayerItem(const std::shared_ptr<PlayerItemData>& stack, int consumeCount);
    static int GetPlayerGold();
    static void ConsumePlayerGold(int count);
    static int GetPlayerTalentPoint();
    // delta > 0 grants talent points, delta <= 0 consumes -delta.
    static void ChangePlayerTalentPoint(int delta);
    // Composes 2 props into 1 of the next id: -1 not composable, -2 no next item of the same
    // kind, -3 fewer than 2 owned, 0 done.
    static int UpgradeItem(const std::shared_ptr<PlayerItemData>& stack);

    // ---- banned words, nickname, gift, settings, tutorial ---------------------------------------
    // The first banned word all of whose characters occur in the text ("空格" for the space
    // entry), or the empty text.
    static std::string GetPingBiCi(std::string_view text);
    static void ChangePlayerNickname(const std::string& nickname);
    // Grants the one-time social-account gift; a second claim is refused (log only).
    static void DoClaimWeChat();
    static void ReadPlayerSetData();
    static void SavePlayerSetData();
    static constexpr const char* playerSetSaveKey = "playerSetSaveKey";
    // One tutorial step on; at the last step the prompt "新手指导完成！" is shown.
    static void UpdateCurrentGuide();

    // ---- summons and heroes ---------------------------------------------------------------------
    static int GetHeroIdBySuiPianId(int fragmentItemId);
    static int GetSuiPianIdByHeroId(int heroId);  // -1 when there is none
    // Item id drawn from the summon pool (125 while the tutorial runs); -1 for an unusable pool.
    static int GetOneRandomHero();
    // nullptr when the single summon is not available (or the pool is unusable).
    static std::shared_ptr<PlayerItemData> DoCallOneHero();
    // Ten results in draw order; empty when the ten-summon is not available.
    static std::vector<std::shared_ptr<PlayerItemData>> DoCallTenHero();
    // -1 already available, -2 no ad summons left, 0 done.
    static int ShowAdToSetCallOneEnable();
    // Owned already: grants 10 fragments and answers true.
    static bool DoSameHeroCheck(int heroId);
    // -2 at the commander level, -1 no potion, -3 gold short, 1 levels gained, 0 experience added.
    static int UpgradeHeroLevel(const std::shared_ptr<PlayerHeroData>& hero,
                                const std::shared_ptr<PlayerItemData>& potion);
    // -2 top star, -5 gold short, -3 neither star stones nor fragments, -4 another hero's
    // fragments, -1 too few, 0 done.
    static int UpgradeHeroStart(const std::shared_ptr<PlayerHeroData>& hero,
                                const std::shared_ptr<PlayerItemData>& stack);
    // -2 no free war-skill slot, -1 no stone, 0 done.
    static int AddNewHeroZhanJi(const std::shared_ptr<PlayerHeroData>& hero,
                                const std::shared_ptr<PlayerItemData>& stone);
    // -1 no stone, -2 gold short, 1 paid but the wash failed, 0 washed.
    static int ResetHeroZhanJi(const std::shared_ptr<PlayerHeroData>& hero,
                               const std::shared_ptr<PlayerItemData>& stone, int slot);
    // -2 too few fragments, -1 hero owned already, 0 composed.
    static int DoComposeHero(const std::shared_ptr<PlayerItemData>& fragments);
    static bool IsCanHeroCompose(const std::shared_ptr<PlayerItemData>& fragments);

    // ---- equipment ------------------------------------------------------------------------------
    static void EquipEquipment(const std::shared_ptr<PlayerEquipmentData>& piece,
                               const std::shared_ptr<PlayerHeroData>& hero);
    static void TakeOffEquipment(const std::shared_ptr<PlayerEquipmentData>& piece);
    // -1 no stone, -2 gold short, -3 top level, 1 paid but missed, 0 one level up.
    static int UpgradeEquipmentLevel(const std::shared_ptr<PlayerEquipmentData>& piece,
                                     const std::shared_ptr<PlayerItemData>& stone);
    // -3 top star, -4 gold short, -2 stone quality differs, -1 too few stones, -5 essence short,
    // 0 one star up (every tenth star also the next quality).
    static int UpgradeEquipmentStar(const std::shared_ptr<PlayerEquipmentData>& piece,
                                    const std::shared_ptr<PlayerItemData>& stone);
    // -2 every position open, -1 no stone, 1 paid but missed, 0 opened.
    static int UnlockEquipmentEntryPosition(const std::shared_ptr<PlayerEquipmentData>& piece,
                                            const std::shared_ptr<PlayerItemData>& stone);
    // -4 positions locked without a lock stone, -5 more locks than the stone allows, -1 no
    // washing stone, -2 washing stone quality differs, -3 gold short, 0 washed.
    static int ResetEquipmentEntry(const std::shared_ptr<PlayerEquipmentData>& piece,
                                   const std::shared_ptr<PlayerItemData>& washingStone,
                                   const std::vector<int>& lockedPositions,
                                   const std::shared_ptr<PlayerItemData>& lockStone);
    // Opens the next entry position with a random entry.
    static void DoUnlockEquipmentEntry(const std::shared_ptr<PlayerEquipmentData>& piece);
    // A random entry for the piece; nullopt when its item has no entry in its quality range.
    static std::optional<PlayerEquipmentEntryData> RandomOneEntry(const PlayerEquipmentData& piece);
    static void DoDismantleEquipment(const std::shared_ptr<PlayerEquipmentData>& piece);

    // ---- shops ----------------------------------------------------------------------------------
    static void RefreshShop(enShopType shopType, bool isAdRefresh);
    // 1 sold already, 2 gold short, 3 too few ads watched, 0 bought (the good is found by its id).
    static int DoBuyShopGoods(const PlayerShopGoodsData& good);
    static void AddViewAdCount(const PlayerShopGoodsData& good);
    static void OpenShopType(enShopType shopType);

    // ---- tasks ----------------------------------------------------------------------------------
    static void DoShowAdStatistics();
    static void CheckTaskReach(enTaskConditionType conditionType);
    // Task type -> tasks to show, in table order; types without tasks to show are left out.
    static OrderedMap<enTaskType, std::vector<const TaskData*>> GetShowTaskIdList();
    // The rewards granted; nullopt when the task is not reached (or claimed already).
    static std::optional<OrderedMap<int, int>> ClaimTaskReward(int taskId, enTaskRewardType rewardType);
    static bool IsShowStoreRoomPrompt();

    // ---- formation and battles ------------------------------------------------------------------
    static void SetArrayingPositionId(const std::shared_ptr<PlayerHeroData>& hero, int positionId);
    static std::vector<std::shared_ptr<PlayerHeroData>> GetBattleHeroList();
    static int GetPlayerBattleValue();
    // The formation handed to a battle at its start: the heroes of GetBattleHeroList that have a hero
    // record, in hero-list order.
    static std::vector<BattleHeroEntry> GetBattleFormation();
    static int GetGameLevelZhanLi(int levelId);
    // -1 attempts full, -2 no ad attempts left, 0 one attempt added.
    static int ShowAdToSetDungeonsEnable(enDungeonsType type);
    // The dungeon id to fight; -1 without attempts.
    static int DoStartDungeonsBattle(enDungeonsType type, bool isAd);
    // -1 no scroll, -2 an assigned hero dungeon is waiting, 0 assigned.
    static int UseHeroDungeonAssignment(const std::shared_ptr<PlayerItemData>& scroll, int heroId);
    static BattleResultData DoBattleOver(enBattleType battleType, int battlePara, int heroSurvivalCount,
                                         float battleTime);
    static void DoLevelBattleOver(BattleResultData& result, float survivalRate, int levelId, float battleTime);
    static void DoDungeonsBattleOver(BattleResultData& result, int dungeonsId);
    // One enemy of an equipment or gold dungeon died: each drop entry of the dungeon is granted (to the
    // player and the result) when a draw from `random` (the battle's own source) hits its rate. Other
    // dungeons get nothing here (they are settled by DoDungeonsBattleOver).
    static void DoDungeonsKillDrop(BattleResultData& result, int dungeonsId, GameRandom& random);
    // Whether the x2 battle speed is open to the commander (level 2 and above); the prompt says why not.
    static bool IsDoubleSpeedUnlocked();
    static constexpr const char* kDoubleSpeedLockedPrompt = "指挥官lv2解锁x2";

    // ---- talents --------------------------------------------------------------------------------
    static bool CheckTalentUpgradeEnable(int talentId);
    // -1 at the top level, -2 no prerequisite met, -3 fewer than 10 talent points, 0 one level up.
    static int UpgradeTalent(int talentId);
    static OrderedMap<enTalentGainType, float> GetTalentGainHeroAttributes(enBattleUnitType battleUnitType);
    static OrderedMap<enTalentGainType, float> GetAssistTalentGain();
    static bool IsBuffOrDebuff(int skillId);

    // ---- tower skins ----------------------------------------------------------------------------
    static bool IsTowerUnlock(int towerId);
    // -1 unlocked already, -3 not a gold tower, -2 gold short, 0 unlocked.
    static int DoUnlockTowerByGold(int towerId);
    // -1 unlocked already, -3 not an ad tower, 0 one more ad counted.
    static int DoTowerShowAd(int towerId);
    // -1 not unlocked, 0 now the active skin.
    static int DoActiveTower(int towerId);
    static int GetActiveTowerId();  // 0 when none is active

private:
    // The one dungeon drop rule: each entry granted when a draw of `random` hits its rate.
    static void GrantDungeonDrops(BattleResultData& result, const DungeonsData& dungeon, GameRandom& random);
};
