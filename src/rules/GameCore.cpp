// GameCore: wiring, the server-anchored clock, the timer routine, granting and consuming items,
// composing props, banned words, nickname, the one-time gift, settings and tutorial progress.
#include "rules/GameCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "player/PlayerDatas.h"
#include "rules/RuleSupport.h"
#include "text/BannedWordMatcher.h"

using rules::DataError;
using rules::Guarded;
using rules::GuardedVoid;
using rules::Now;

// ---- services -----------------------------------------------------------------------------------

namespace {

// Says once per run that a service is not wired in (the rules call some of them very often).
void LogUnwiredOnce(bool& said, std::string_view what) {
    // The flag belongs to the caller, which keeps one static per service, so silencing one service
    // leaves the others free to report themselves.
    if (said) return;
    said = true;
    platform::Log::Info(std::string(what) + ": 尚未接入，已跳过");
}

}  // namespace

// The hook is looked up on each call, so one that is set after start-up takes effect at once; the
// log line appears only while it is empty.
void IGameServices::UploadPlayerData() {
    if (PlayerDatas::onUploadPlayerData) {
        PlayerDatas::onUploadPlayerData();
        return;
    }
    static bool said = false;
    LogUnwiredOnce(said, "上传玩家数据");
}

void IGameServices::RequestStoreReview() {
    static bool said = false;
    LogUnwiredOnce(said, "请求应用商店评价");
}

void IGameServices::ReportRewardedAd() {
    static bool said = false;
    LogUnwiredOnce(said, "激励视频统计");
}

// The base service has no screen to show a prompt on, so the text goes to the log, and isError
// picks the level it is written at.
void IGameServices::ShowPrompt(std::string_view text, bool isError) {
    std::string line = "提示: ";
    line += text;
    if (isError) {
        platform::Log::Error(line);
    } else {
        platform::Log::Info(line);
    }
}

namespace {

// Starts with the base services, and SetServices swaps a null for a new base object, so the
// pointer can be dereferenced without a check.
std::shared_ptr<IGameServices>& ServicesSlot() {
    static std::shared_ptr<IGameServices> services = std::make_shared<IGameServices>();
    return services;
}

// ---- clock state ----

struct ClockState {
    // Set by SetServerTime only. The fallback to the device clock sets `anchored` but leaves this
    // false, so HasServerTime tells the two cases apart.
    bool hasServerTime = false;
    bool anchored = false;
    DateTime anchor;
    // Reading of the monotonic counter that belongs to `anchor`. The two are written together;
    // changing one alone shifts the game time.
    std::int64_t anchorMilliseconds = 0;
    std::function<std::int64_t()> monotonic;
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

// Milliseconds that count elapsed time, not a date. An installed source wins over the platform's
// start-up time.
std::int64_t MonotonicMilliseconds() {
    const ClockState& clock = Clock();
    return clock.monotonic ? clock.monotonic() : platform::GetStartUpTime();
}

// ---- timer routine state ----

struct TimerState {
    bool started = false;
    GameCore::FrameRoutineStarter starter;
};

TimerState& Timer() {
    static TimerState state;
    return state;
}

// Whole seconds of a span of hours held as a float (date-times keep whole seconds).
std::int64_t HoursToSeconds(float hours) {
    // Rounding to the nearest second hides single-precision error: a sixth of an hour held as a
    // float, times 3600, lies slightly off 600 and still gives 600, where truncation could give
    // 599.
    return static_cast<std::int64_t>(std::llround(static_cast<double>(hours) * 3600.0));
}

// Moves an anchor on by a span, never past now: at the earliest date-time the hour count is too
// large for single precision, and a rounded-up count would otherwise put the anchor in the future.
DateTime AdvanceAnchor(DateTime anchor, std::int64_t seconds, DateTime now) {
    // Moving by the span, not jumping to now, keeps the part of a period already waited. With an
    // anchor at 10:00:00, a span of 7200 seconds and now at 12:30:00 the result is 12:00:00; with
    // now at 11:59:00 it is 11:59:00.
    const DateTime moved = anchor.AddSeconds(seconds);
    return moved > now ? now : moved;
}

}  // namespace

// Gives the player layer its clock and its way to start the timer. Until this has run, date-times
// taken from PlayerClock do not follow the server anchor kept here.
void GameCore::Init() {
    PlayerClock::SetSource([] { return GameCore::GetCurrentDateTime(); });
    PlayerDatas::onStartTimer = [] { GameCore::CheckTimerIe(); };
}

void GameCore::SetServices(std::shared_ptr<IGameServices> services) {
    ServicesSlot() = services ? std::move(services) : std::make_shared<IGameServices>();
}

IGameServices& GameCore::Services() { return *ServicesSlot(); }

// ---- clock ----------------------------------------------------------------------------------------

void GameCore::SetServerTime(DateTime serverDateTime) { SetServerTime(serverDateTime, MonotonicMilliseconds()); }

// Ties a server date-time to the counter reading at which it was valid. An anchor of 12:00:00 at
// 5000 ms makes a reading of 8500 ms mean 12:00:03. Calling it again replaces the anchor, so game
// time may jump either way, also away from a device-clock anchor.
void GameCore::SetServerTime(DateTime serverDateTime, std::int64_t startUpMilliseconds) {
    ClockState& clock = Clock();
    clock.anchor = serverDateTime;
    clock.anchorMilliseconds = startUpMilliseconds;
    clock.anchored = true;
    clock.hasServerTime = true;
}

// An existing anchor keeps the reading of the former source, and elapsed time is the difference of
// the two. Install the source before the first anchor is taken, or set the server time again
// afterwards.
void GameCore::SetMonotonicMillisecondsSource(std::function<std::int64_t()> source) {
    Clock().monotonic = std::move(source);
}

bool GameCore::HasServerTime() { return Clock().hasServerTime; }

// Game time is the anchor plus the time counted since, so changing the device's date after
// anchoring does not move it.
DateTime GameCore::GetCurrentDateTime() {
    ClockState& clock = Clock();
    const std::int64_t now = MonotonicMilliseconds();
    // Happens at most once: the first request without a server time pins the device's UTC time,
    // and later calls count on from there until SetServerTime replaces the anchor.
    if (!clock.anchored) {
        clock.anchor = PlayerClock::DeviceUtcNow();
        clock.anchorMilliseconds = now;
        clock.anchored = true;
        platform::Log::Info("尚未获得服务器时间，游戏时钟暂以本机时间为起点");
    }
    // Integer division drops the part second, so 3999 ms counts as 3. A counter reading below the
    // anchor's would give a negative span; the clamp then holds the clock at the anchor.
    const std::int64_t elapsedSeconds = (now - clock.anchorMilliseconds) / 1000;
    return clock.anchor.AddSeconds(std::max<std::int64_t>(elapsedSeconds, 0));
}

// ---- timer routine ------------------------------------------------------------------------------

void GameCore::SetTimerRoutineStarter(FrameRoutineStarter starter) { Timer().starter = std::move(starter); }

// Does one pass at once, so whatever fell due earlier is settled before the caller goes on, then
// starts the repeated routine if it is not running. The pass is made on later calls too. Without a
// starter `started` stays false, so a later call can try again.
void GameCore::CheckTimerIe() {
    CheckTimerOnce();
    TimerState& timer = Timer();
    if (timer.started) return;  // one routine for the life of the program
    if (!timer.starter) {
        platform::Log::Error("定时器例程无法启动: 帧例程未接入");
        return;
    }
    // Set before the starter is called, so that a starter which leads back into this method cannot
    // start a second routine.
    timer.started = true;
    timer.starter([] { GameCore::CheckTimerOnce(); });
}

// One pass over everything that falls due with time. Each block tests its own condition, opens the
// scope before its first change, moves its anchor and asks for a save. A block that changed data
// without moving its anchor or flag would be due again on the next frame and save each time.
void GameCore::CheckTimerOnce() {
    // Runs every frame and mostly finds nothing due: the commit is opened only by a change.
    try {
        rules::LazyRuleScope scope;
        const DateTime now = Now();

        // 1-3: summons.
        if (PlayerDatas::playerCallHeroData) {
            PlayerCallHeroData& call = *PlayerDatas::playerCallHeroData;
            // The flag is tested first: once the summon is available nothing more is due, and the
            // remaining time is not asked for until it has been used.
            if (!call.isCallOneEnable && call.GetEnableCallOneHeroRemainder() <= 0) {
                scope.Open();
                call.isCallOneEnable = true;
                rules::Save(&PlayerDatas::SavePlayerCallHeroData);
            }
            if (!call.isCallTenEnable && call.GetEnableCallTenHeroRemainder() <= 0) {
                scope.Open();
                call.isCallTenEnable = true;
                rules::Save(&PlayerDatas::SavePlayerCallHeroData);
            }
            if (call.GetAdEnableCallOneHeroCountRemainder() <= 0) {
                scope.Open();
                call.adEnableCallOneHeroCount = GameDatas::MaxAdEnableCallOneHeroCount;
                // Integer division keeps whole hours only. With 26 h 30 min gone the anchor moves
                // on by 26 hours, and the remaining 30 minutes count towards the next renewal.
                const std::int64_t hours = (now.Seconds() - call.lastInitAdEnableCallOneHeroTime.Seconds()) / 3600;
                call.lastInitAdEnableCallOneHeroTime =
                    AdvanceAnchor(call.lastInitAdEnableCallOneHeroTime, hours * 3600, now);
                rules::Save(&PlayerDatas::SavePlayerCallHeroData);
            }
        }

        // 4: shops, in enumeration order.
        if (PlayerDatas::playerShopData) {
            PlayerShopData& shop = *PlayerDatas::playerShopData;
            for (const auto& member : EnumMembers<enShopType>()) {
                const enShopType type = member.value;
                const float* interval = GameDatas::RefreshShopSpaceTimes.find(type);
                // A shop type with no interval, or one of zero or less, does not renew by itself.
                // The test also keeps the division by the interval below from dividing by zero.
                if (!interval || *interval <= 0) continue;
                if (shop.GetAutoRefreshGoodsRemainder(type) > 0) continue;
                // A reference into the map, which a growing map would invalidate. It is written
                // before RefreshShop is called and not used after it.
                DateTime& last = shop.lastAutoRefreshGoodsTime[type];
                if (last == DateTime::MinValue()) {
                    // A brand-new player's shop: renewed once, its period starting now. (Catching up from
                    // the minimum date-time in whole single-precision intervals lands up to two hours
                    // either side of now, so a new shop could renew twice in its first second and its
                    // countdown would start anywhere, depending on the time of day.)
                    scope.Open();
                    last = now;
                    shop.shopIsPrompts.insert_or_assign(type, true);
                    RefreshShop(type, false);
                    continue;
                }
                // Several missed periods lead to one refresh. With an interval of 6 hours and 13.5
                // hours gone, periods is 2, the anchor moves on by 12 hours, and the 1.5 hours
                // left count towards the next renewal.
                const float hours = static_cast<float>(now.SecondsSince(last) / 3600.0);
                const int periods = static_cast<int>(hours / *interval);
                // Due by the whole-second remainder but not yet a whole single-precision interval:
                // wait for the next second instead of refreshing on every frame until then.
                if (periods <= 0) continue;
                scope.Open();
                const float advanceHours = static_cast<float>(periods) * *interval;
                last = AdvanceAnchor(last, HoursToSeconds(advanceHours), now);
                shop.shopIsPrompts.insert_or_assign(type, true);
                RefreshShop(type, false);
            }
        }

        // 5: the daily reset.
        if (PlayerDatas::playerStatisticsData && PlayerDatas::playerStatisticsData->GetInitRemainder() <= 0) {
            scope.Open();
            PlayerDatas::playerStatisticsData->InitTodayDatas();
            if (PlayerDatas::playerTaskData) {
                PlayerTaskData& tasks = *PlayerDatas::playerTaskData;
                // Walks the static task table and erases from the player's map, so the erasing
                // does not disturb the loop. Tasks of other types keep their status.
                for (const auto& [taskId, task] : GameDatas::taskDatas) {
                    if (task.taskType == enTaskType::EveryDay) tasks.taskStatuss.erase(taskId);
                }
                rules::Save(&PlayerDatas::SavePlayerTaskData);
            }
        }

        // 6: dungeon attempts and their ad allowance.
        for (auto& [type, dungeon] : PlayerDatas::playerDungonsDatas) {
            // Unlike the attempts below, the ad allowance is set to its maximum and its anchor to
            // now, so time beyond the due moment is not carried over.
            if (dungeon.GetAdEnableRemainder() <= 0) {
                scope.Open();
                dungeon.adEnableCount = GameDatas::MaxAdEnableDungonCount;
                dungeon.lastInitAdEnableTime = now;
                rules::Save(&PlayerDatas::SavePlayerDungeonsDatas);
            }
            // A type without a refill interval never refills (and is not asked for its remainder).
            const float* interval = GameDatas::EnableDungeonsSpaceTimes.find(type);
            if (!interval || *interval <= 0) continue;
            if (dungeon.GetEnableRemainder() <= 0) {
                const double hours = now.SecondsSince(dungeon.lastAddEnableCountTime) / 3600.0;
                // Each whole interval gone is worth one attempt. At an interval of 0.5 hours and
                // 1.75 hours gone, periods is 3, the anchor moves on by 1.5 hours and a quarter of
                // an hour stays counted.
                const int periods = static_cast<int>(hours / static_cast<double>(*interval));
                // The stored intervals lie a hair above 1/6 and 1/3 hour: at the due second the
                // quotient can still be 0.99999997. Nothing to add yet; the next second adds it.
                if (periods <= 0) continue;
                scope.Open();
                const float advanceHours = *interval * static_cast<float>(periods);
                dungeon.lastAddEnableCountTime =
                    AdvanceAnchor(dungeon.lastAddEnableCountTime, HoursToSeconds(advanceHours), now);
                // The sum is cut at the type's maximum: 1 attempt plus 5 periods under a maximum
                // of 3 gives 3. The anchor has moved by all 5 periods, so time spent at the
                // maximum is not saved up. A type without a maximum gets a cap of 0. The sum is 64
                // bits wide so that a very long absence cannot overflow it.
                const int* most = GameDatas::DungeonsMaxCount.find(type);
                const int cap = most ? *most : 0;
                const std::int64_t count = static_cast<std::int64_t>(dungeon.enableCount) + periods;
                dungeon.enableCount = static_cast<int>(std::min<std::int64_t>(count, cap));
                rules::Save(&PlayerDatas::SavePlayerDungeonsDatas);
            }
        }
        // Reached only when no step threw; an exception leaves the block without finishing the
        // scope.
        scope.Finish();
    } catch (const std::exception& error) {
        // Inside an outer rule the error belongs to that rule, so it is passed on. At the
        // outermost level it is reported here and goes no further, which lets the frame routine
        // carry on with the next frame.
        if (rules::RuleScope::Depth() > 0) throw;
        DataError("CheckTimerIe", error.what());
    }
}

// ---- items and gold -------------------------------------------------------------------------------

namespace {

// Adds to the stack already owned, so screens holding the shared object see the new count, and
// creates one only when the id has no stack. Callers pass a positive addCount.
std::shared_ptr<PlayerItemData> AddOrdinary(int itemId, int addCount) {
    auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    std::shared_ptr<PlayerItemData> stack;
    if (slot && *slot) {
        stack = *slot;
        // A negative count, such as the -1 that itemCount_ names as its default, is taken as 0, so
        // adding 5 gives 5 and not 4. The 64-bit sum is cut at INT_MAX instead of wrapping to a
        // negative count.
        const std::int64_t sum = static_cast<std::int64_t>(std::max(stack->itemCount(), 0)) + addCount;
        stack->set_itemCount(static_cast<int>(std::min<std::int64_t>(sum, INT_MAX)));
    } else {
        stack = std::make_shared<PlayerItemData>(itemId, addCount);
        PlayerDatas::playerOrdinaryItemDatas.insert_or_assign(itemId, stack);
    }
    rules::Save(&PlayerDatas::SavePlayerOrdinaryItemDatas);
    return stack;
}

// Builds a new piece with random bonus rates and its starting entries. It uses the bonus row
// without a check, so the caller must have made sure that the position has one, as AddPlayerItem
// does.
std::shared_ptr<PlayerItemData> AddEquipment(const EquipmentData& data) {
    const auto* bonus = GameDatas::equipmentAttributeBonusDatas.find(data.position);
    auto piece = std::make_shared<PlayerEquipmentData>(data.itemId);
    // The star count carries the quality: each quality step is worth a fixed number of stars, so a
    // piece of quality 0 starts at 0 stars and one of quality 2 at twice that number.
    piece->set_equipmentStar(static_cast<int>(data.itemQuality) * GameDatas::UpgradeEquipmentQualityStarCount);
    // Rates are drawn in whole hundredths: limits of 0.25 and 0.5 become 25 and 50, and a draw of
    // 40 is stored as 0.4. The cast cuts off anything finer than a hundredth.
    const int attackLow = static_cast<int>(bonus->minAttackBonusRate * 100.0f);
    const int attackHigh = static_cast<int>(bonus->maxAttackBonusRate * 100.0f);
    piece->set_initAttackBonusRate(static_cast<float>(CommonFunctions::RandomInt(attackLow, attackHigh)) / 100.0f);
    const int bloodLow = static_cast<int>(bonus->minBloodBonusRate * 100.0f);
    const int bloodHigh = static_cast<int>(bonus->maxBloodBonusRate * 100.0f);
    piece->set_initBloodBonusRate(static_cast<float>(CommonFunctions::RandomInt(bloodLow, bloodHigh)) / 100.0f);
    // The piece joins the player's list before its entries are unlocked. The loop that follows
    // ends only when DoUnlockEquipmentEntry has raised the unlocked count to defaultTermNum, which
    // is why AddPlayerItem first turns away equipment that needs entries but has no candidates.
    PlayerDatas::playerEquipmentDataList.push_back(piece);
    while (piece->unlockEntryPositionCount < data.defaultTermNum) GameCore::DoUnlockEquipmentEntry(piece);
    rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
    return piece;
}

bool OwnsHero(int heroId) {
    return std::any_of(PlayerDatas::playerHeroDataList.begin(), PlayerDatas::playerHeroDataList.end(),
                       [heroId](const auto& hero) { return hero && hero->itemId == heroId; });
}

}  // namespace

// Grants an item by its type and returns the object that received it, or null after reporting an
// error. Equipment and heroes are granted one per call whatever addCount says; only ordinary items
// use it. For a hero already owned the result is the fragment stack, so a caller must not assume
// that asking for a hero returns one.
std::shared_ptr<PlayerItemData> GameCore::AddPlayerItem(int itemId, int addCount) {
    return Guarded<std::shared_ptr<PlayerItemData>>("AddPlayerItem", nullptr, [&]() -> std::shared_ptr<PlayerItemData> {
        const ItemData* item = GameDatas::FindItemData(itemId);
        if (!item) {
            DataError("AddPlayerItem", "物品不存在: " + std::to_string(itemId));
            return nullptr;
        }
        switch (item->itemType) {
        case enItemType::Equipment: {
            const auto* equipment = dynamic_cast<const EquipmentData*>(item);
            // Everything AddEquipment relies on is checked before anything is created, so
            // incomplete data leaves the inventory unchanged.
            if (!equipment || !GameDatas::equipmentAttributeBonusDatas.find(equipment->position) ||
                (equipment->defaultTermNum > 0 && !rules::HasEntryCandidates(*equipment))) {
                DataError("AddPlayerItem", "装备数据不完整: " + std::to_string(itemId));
                return nullptr;
            }
            return AddEquipment(*equipment);
        }
        case enItemType::Hero: {
            if (!dynamic_cast<const HeroData*>(item)) {
                DataError("AddPlayerItem", "英雄数据缺失: " + std::to_string(itemId));
                return nullptr;
            }
            if (OwnsHero(itemId)) {
                // A second copy of a hero turns into a fixed number of that hero's fragments. The
                // id -1 means the hero has no fragment item, and then nothing is granted.
                const int fragmentId = GetSuiPianIdByHeroId(itemId);
                if (fragmentId == -1) {
                    DataError("AddPlayerItem", "英雄没有碎片物品: " + std::to_string(itemId));
                    return nullptr;
                }
                return AddOrdinary(fragmentId, GameDatas::HeroDecomposeSuiPianCount);
            }
            auto hero = std::make_shared<PlayerHeroData>(itemId, PlayerDatas::GetNewBagPosnr());
            PlayerDatas::playerHeroDataList.push_back(hero);
            rules::Save(&PlayerDatas::SavePlayerHeroDatas);
            // Runs after the hero has joined the list, so that a check of battle value can count
            // the newcomer.
            CheckTaskReach(enTaskConditionType::BattleValue);
            return hero;
        }
        default:
            if (addCount <= 0) {
                DataError("AddPlayerItem", "增加数量必须大于0: " + std::to_string(itemId));
                return nullptr;
            }
            return AddOrdinary(itemId, addCount);
        }
    });
}

// Takes items away, or reports the reason and changes nothing. A hero or a piece of equipment is
// removed whole, and any positive count does the same; only ordinary stacks are reduced by
// consumeCount.
void GameCore::ConsumePlayerItem(const std::shared_ptr<PlayerItemData>& stack, int consumeCount) {
    GuardedVoid("ConsumePlayerItem", [&] {
        if (consumeCount <= 0) {
            platform::Log::Error("消耗数量必须大于0");
            return;
        }
        if (!stack) {
            DataError("ConsumePlayerItem", "没有物品");
            return;
        }
        // Equipment and heroes derive from the plain item class, so they must be recognised before
        // the ordinary case, which would look them up by item id in the wrong collection.
        if (auto piece = std::dynamic_pointer_cast<PlayerEquipmentData>(stack)) {
            auto& list = PlayerDatas::playerEquipmentDataList;
            const auto it = std::find(list.begin(), list.end(), piece);
            if (it == list.end()) {
                DataError("ConsumePlayerItem", "装备不属于玩家");
                return;
            }
            list.erase(it);
            rules::Save(&PlayerDatas::SavePlayerEquipmentDatas);
            return;
        }
        if (auto hero = std::dynamic_pointer_cast<PlayerHeroData>(stack)) {
            auto& list = PlayerDatas::playerHeroDataList;
            const auto it = std::find(list.begin(), list.end(), hero);
            if (it == list.end()) {
                DataError("ConsumePlayerItem", "英雄不属于玩家");
                return;
            }
            list.erase(it);
            rules::Save(&PlayerDatas::SavePlayerHeroDatas);
            return;
        }
        auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(stack->itemId);
        // Compares the object, not just the id: a stack that has left the map, or a separate copy
        // with the same id, is refused even if the player owns such items.
        if (!slot || *slot != stack) {
            DataError("ConsumePlayerItem", "物品不属于玩家: " + std::to_string(stack->itemId));
            return;
        }
        const int owned = stack->itemCount();
        if (consumeCount > owned) {
            DataError("ConsumePlayerItem", "物品数量不足: " + std::to_string(stack->itemId));
            return;
        }
        const int left = owned - consumeCount;
        // Written before the erase, so a screen or rule still holding the stack reads 0 and not
        // the former count. A stack at zero leaves the map, and a later grant of that item creates
        // a new object.
        stack->set_itemCount(left);
        if (left == 0) PlayerDatas::playerOrdinaryItemDatas.erase(stack->itemId);
        rules::Save(&PlayerDatas::SavePlayerOrdinaryItemDatas);
    });
}

int GameCore::GetPlayerGold() { return rules::StackCount(GameDatas::goldItemId); }

void GameCore::ConsumePlayerGold(int count) {
    const auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(GameDatas::goldItemId);
    if (!slot || !*slot) {
        DataError("ConsumePlayerGold", "没有金币");
        return;
    }
    const std::shared_ptr<PlayerItemData> gold = *slot;  // the stack may leave the map
    ConsumePlayerItem(gold, count);
}

int GameCore::GetPlayerTalentPoint() { return rules::StackCount(GameDatas::talentPointId); }

// A positive delta grants points and a negative one consumes them. Taking more than the player has
// is refused by ConsumePlayerItem, so the balance stays as it was.
void GameCore::ChangePlayerTalentPoint(int delta) {
    if (delta > 0) {
        AddPlayerItem(GameDatas::talentPointId, delta);
        return;
    }
    // INT_MIN has no positive counterpart in an int, so negating it at the end would overflow. It
    // becomes -2147483647, whose negation fits.
    if (delta == INT_MIN) delta = -INT_MAX;
    const auto* slot = PlayerDatas::playerOrdinaryItemDatas.find(GameDatas::talentPointId);
    if (delta == 0 || !slot || !*slot) {
        // Nothing to take: the same complaint as consuming nothing.
        if (delta == 0) {
            platform::Log::Error("消耗数量必须大于0");
        } else {
            DataError("ChangePlayerTalentPoint", "没有天赋点");
        }
        return;
    }
    // A copy of the pointer, because consuming the last point erases the map entry that `slot`
    // points to.
    const std::shared_ptr<PlayerItemData> points = *slot;
    ConsumePlayerItem(points, -delta);
}

// Turns ItemUpgradeCount items into one of the next id. Returns 0 on success, -1 when the item
// cannot be upgraded, -2 when there is no next item of the same type, -3 when there are too few,
// and DataErrorCode when the data is at fault. All tests come before the first change.
int GameCore::UpgradeItem(const std::shared_ptr<PlayerItemData>& stack) {
    return Guarded("UpgradeItem", DataErrorCode, [&] {
        if (!stack) {
            DataError("UpgradeItem", "没有物品");
            return DataErrorCode;
        }
        const ItemData* item = rules::ItemOf(*stack);
        if (!item) {
            DataError("UpgradeItem", "物品不存在: " + std::to_string(stack->itemId));
            return DataErrorCode;
        }
        if (!item->isUpgrade) return -1;
        // The upgrade target is found by id alone: item 1001 becomes 1002. The type test stops the
        // last item of a series from running into an unrelated one with the following id, so table
        // ids must stay consecutive within a series.
        const ItemData* next = GameDatas::FindItemData(stack->itemId + 1);
        if (!next || next->itemType != item->itemType) return -2;
        // A stack used up a moment ago has left the inventory: it is simply too few.
        if (stack->itemCount() < GameDatas::ItemUpgradeCount) return -3;
        if (!rules::IsOwned(stack)) {
            DataError("UpgradeItem", "物品不属于玩家");
            return DataErrorCode;
        }
        const int nextId = next->itemId;
        // The parameter is a reference and may refer to the map's own entry, which is erased when
        // the stack reaches zero. The copy keeps the object alive until the call ends.
        const std::shared_ptr<PlayerItemData> keep = stack;
        ConsumePlayerItem(keep, GameDatas::ItemUpgradeCount);
        AddPlayerItem(nextId, 1);
        return 0;
    });
}

// ---- banned words, nickname, gift, settings, tutorial -------------------------------------------

std::string GameCore::GetPingBiCi(std::string_view text) {
    // Built anew from the word list on each call, so changes to the list take effect at once, at
    // the cost of adding every word again.
    text::BannedWordMatcher matcher;
    for (const std::string& word : GameDatas::pingBiCiList) matcher.AddWord(word);
    const std::string word = matcher.FindIn(text);
    // A lone space would be invisible in a message, so its name is returned instead.
    if (word == " ") return "空格";
    return word;
}

void GameCore::ChangePlayerNickname(const std::string& nickname) {
    GuardedVoid("ChangePlayerNickname", [&] {
        PlayerDatas::playerNickname = nickname;
        rules::Save(&PlayerDatas::SavePlayerNickname);
    });
}

void GameCore::DoClaimWeChat() {
    GuardedVoid("DoClaimWeChat", [] {
        if (!PlayerDatas::userDatas) {
            DataError("DoClaimWeChat", "玩家数据尚未读取");
            return;
        }
        if (PlayerDatas::userDatas->isClaimWeChat) {
            platform::Log::Error("一次性礼包已经领取过了");
            return;
        }
        for (const auto& [itemId, count] : GameDatas::wechatRewards) {
            // All reward ids are looked up before the first grant; an unknown id in the middle of
            // the list would otherwise leave the player with part of the gift and the claim still
            // open.
            if (!GameDatas::FindItemData(itemId)) {
                DataError("DoClaimWeChat", "礼包物品不存在: " + std::to_string(itemId));
                return;
            }
        }
        for (const auto& [itemId, count] : GameDatas::wechatRewards) AddPlayerItem(itemId, count);
        // Set once the rewards have been handed out; from then on the test above refuses a second
        // claim.
        PlayerDatas::userDatas->isClaimWeChat = true;
        rules::Save(&PlayerDatas::SaveUserDatas);
    });
}

void GameCore::ReadPlayerSetData() {
    try {
        PlayerDatas::ReadPlayerSetData();
    } catch (const std::exception& error) {
        // Damaged settings: play with the defaults and leave the saved text for inspection.
        platform::Log::Error(std::string("读取设置失败，使用默认设置: ") + error.what());
        // Replaces whatever the failed read may have left behind. Nothing is written here; the
        // stored text stays until SavePlayerSetData is called.
        PlayerDatas::playerSetData = PlayerSetData{};
    }
}

void GameCore::SavePlayerSetData() {
    GuardedVoid("SavePlayerSetData", [] {
        // Settings that were never read are saved as defaults, so the save has a record to write.
        if (!PlayerDatas::playerSetData) PlayerDatas::playerSetData = PlayerSetData{};
        PlayerDatas::SavePlayerSetData();
    });
}

void GameCore::UpdateCurrentGuide() {
    GuardedVoid("UpdateCurrentGuide", [] {
        // Steps advance by number, so the values of enGuide must be consecutive up to End. The
        // prompt appears only on the move into End, since later calls return before reaching it.
        const int current = static_cast<int>(PlayerDatas::currentGuide);
        const int end = static_cast<int>(enGuide::End);
        if (current >= end) return;  // the tutorial is over; there is no step after the last
        PlayerDatas::currentGuide = static_cast<enGuide>(current + 1);
        rules::Save(&PlayerDatas::SaveGuide);
        if (PlayerDatas::currentGuide == enGuide::End) Services().ShowPrompt("新手指导完成！", false);
    });
}
