/*
 * Plays game rules one at a time on a save, with the rule and its arguments drawn from a seeded
 * generator. PrepareProcess loads the tables and installs the clock and other hooks in GameCore
 * and PlayerDatas, so it has to run before StartUp, which resets the state and attaches a store.
 * Step then hands over to RunOneRule, which picks arguments from the current player records and
 * returns a label for the report. The player records, the attached store and the clock are
 * process-wide, so just one sequence can be open at a time.
 */
#include "RuleSequence.h"

#include <array>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

namespace killharness {
namespace {

// The rules' clock: a fixed server time at start-up plus the milliseconds the harness moves on.
std::int64_t g_clockMilliseconds = 0;

// Serves as both the server time and the local clock, so a play does not depend on the real date.
// The parts are constant and form a valid date, which is why the result is dereferenced unchecked.
DateTime StartTime() { return *DateTime::FromParts(2026, 3, 1, 9, 30, 0); }

// Returns a pointer into the range, or null when it is empty, so the range must outlive the
// pointer: pass a named container, not a temporary. For a map the element is the key and value
// pair. An empty range uses up no random number.
template <class Range>
auto Pick(std::mt19937_64& random, const Range& range) -> decltype(&*range.begin()) {
    const auto size = static_cast<std::size_t>(std::distance(range.begin(), range.end()));
    if (size == 0) return nullptr;
    auto it = range.begin();
    // The distribution includes both bounds, so three elements give offsets 0 to 2. With size 0
    // the unsigned size - 1 would wrap round, hence the return above.
    std::advance(it, static_cast<std::ptrdiff_t>(std::uniform_int_distribution<std::size_t>(0, size - 1)(random)));
    return &*it;
}

// Both ends are included: 0 and 27 give 28 possible values. low must not exceed high.
int Between(std::mt19937_64& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

bool Chance(std::mt19937_64& random, double p) { return std::bernoulli_distribution(p)(random); }

// The ids keep the table's iteration order, and that order decides which id a given draw yields.
std::vector<int> ItemIdsOfType(enItemType type) {
    std::vector<int> ids;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item && item->itemType == type) ids.push_back(id);
    }
    return ids;
}

// The owned ordinary stacks of one item kind, in the save's order.
std::vector<std::shared_ptr<PlayerItemData>> StacksOfType(enItemType type) {
    std::vector<std::shared_ptr<PlayerItemData>> stacks;
    for (const auto& [id, stack] : PlayerDatas::playerOrdinaryItemDatas) {
        const ItemData* item = GameDatas::FindItemData(id);
        if (stack && item && item->itemType == type) stacks.push_back(stack);
    }
    return stacks;
}

// Null when no such stack is owned. The shared pointer is copied out because the vector that Pick
// points into ends with this function.
std::shared_ptr<PlayerItemData> AnyStackOfType(std::mt19937_64& random, enItemType type) {
    const auto stacks = StacksOfType(type);
    const auto* stack = Pick(random, stacks);
    return stack ? *stack : nullptr;
}

// Null when the player has no heroes. The returned copy shares ownership, so the record stays
// alive during a rule even if its list entry goes.
std::shared_ptr<PlayerHeroData> AnyHero(std::mt19937_64& random) {
    const auto* hero = Pick(random, PlayerDatas::playerHeroDataList);
    return hero ? *hero : nullptr;
}

std::shared_ptr<PlayerEquipmentData> AnyPiece(std::mt19937_64& random) {
    const auto* piece = Pick(random, PlayerDatas::playerEquipmentDataList);
    return piece ? *piece : nullptr;
}

// The position in these arrays is what a draw selects, so reordering or extending them changes
// what an existing seed plays.
constexpr std::array kDungeonTypes = {enDungeonsType::EquipmentDungeons, enDungeonsType::HeroDungeons,
                                      enDungeonsType::GoldDungeons, enDungeonsType::ResourceDungeons,
                                      enDungeonsType::TalentDungeons};
constexpr std::array kShopTypes = {enShopType::ResourceShop, enShopType::EquipmentShop, enShopType::PropShop,
                                   enShopType::RareShop};

}  // namespace

// The assets root must be set before the tables load. An empty root leaves the loader's own
// default in place.
void PrepareProcess(const std::string& assetsRoot) {
    platform::Log::SetStderrEnabled(false);
    if (!assetsRoot.empty()) GameDatas::SetAssetsRoot(assetsRoot);
    GameDatas::LoadGameDatas();
    GameCore::Init();
    // The routine handed over is dropped, so no timer loop runs by itself; cases 25 and 26 call
    // CheckTimerOnce after moving the clock.
    GameCore::SetTimerRoutineStarter([](std::function<void()>) {});  // the steps run the timer
    GameCore::SetMonotonicMillisecondsSource([] { return g_clockMilliseconds; });
    PlayerDatas::deviceIdentifier = [] { return std::string("kill-harness-device"); };
    // This clock stays at the start time even when g_clockMilliseconds moves on.
    PlayerDatas::localClock = [] { return PlayerDatas::LocalTime{StartTime(), 250}; };
    PlayerDatas::onUploadPlayerData = nullptr;
}

// The constant keeps the harness's choices from starting on the same seed as the rules' random
// source, which gets the plain seed in StartUp. No save is opened yet.
RuleSequence::RuleSequence(std::uint64_t seed) : seed_(seed), choice_(seed ^ 0x6b696c6c68726e73ULL) {}

RuleSequence::~RuleSequence() { Close(); }

// May be called again on the same object: the old store is closed first, and whatever an earlier
// play changed here is set back before the read, because the read already runs rules code that may
// use the clock and random source.
void RuleSequence::StartUp(const std::filesystem::path& saveFile, const std::function<void()>& betweenCommits) {
    Close();
    PlayerDatas::ResetPlayerDatas();
    CommonFunctions::SetRandomSeed(seed_);
    // Reseeding restarts the choices; without it a second play would carry on where the first one
    // stopped.
    choice_.seed(seed_ ^ 0x6b696c6c68726e73ULL);
    // A battle left over from an earlier play would otherwise be settled in step 1 on a state that
    // never started it.
    pendingDungeon_ = -1;
    g_clockMilliseconds = 0;
    GameCore::SetServerTime(StartTime(), 0);
    store_ = std::make_unique<platform::KeyValueStore>(saveFile);
    // PlayerDatas gets a plain pointer while store_ keeps ownership, so it must be detached before
    // the store is destroyed.
    PlayerDatas::SetStore(store_.get());
    if (!betweenCommits) {
        PlayerDatas::ReadPlayerDatas(kSaveSlot);
        return;
    }
    const std::function<void()> startTimer = PlayerDatas::onStartTimer;
    // The wrapper captures this function's locals by reference, so it must not outlive the call;
    // both the normal and the throwing path put the saved hook back.
    PlayerDatas::onStartTimer = [&] {
        betweenCommits();
        // Calling an empty std::function throws, hence the test.
        if (startTimer) startTimer();
    };
    try {
        PlayerDatas::ReadPlayerDatas(kSaveSlot);
    } catch (...) {
        PlayerDatas::onStartTimer = startTimer;
        throw;
    }
    PlayerDatas::onStartTimer = startTimer;
}

// Detaches the store before destroying it, so PlayerDatas never holds a dangling pointer. Repeated
// calls do no harm, but the detach happens even if this object has no store, and so also cuts off
// a store attached by another sequence.
void RuleSequence::Close() {
    PlayerDatas::SetStore(nullptr);
    store_.reset();
}

// The index is checked but does not select the rule: the outcome depends on how many steps ran
// before, so steps must be called in order without gaps.
std::string RuleSequence::Step(int index) {
    if (index < 1 || !store_) throw std::logic_error("RuleSequence::Step before StartUp");
    return RunOneRule();
}

// Arguments may be null, 0 or unsuitable and are passed on as they are, so a step can be one that
// the rule refuses. Adding, removing or reordering draws changes the rest of the sequence for a
// seed.
std::string RuleSequence::RunOneRule() {
    std::mt19937_64& r = choice_;
    // A settled battle follows its start before anything else happens.
    if (pendingDungeon_ != -1) {
        // The id is cleared as it is taken; otherwise each later step would settle the same battle
        // again.
        const int dungeon = std::exchange(pendingDungeon_, -1);
        GameCore::DoBattleOver(enBattleType::Dungeons, dungeon, Between(r, 0, 5),
                               static_cast<float>(Between(r, 10, 300)));
        return "DoBattleOver(dungeon)";
    }
    // 28 equally likely values. Grants, shop and level battles hold two labels each and so come up
    // 2 times in 28, the others once; 27 falls to default.
    switch (Between(r, 0, 27)) {
        case 0:
        case 1: {  // resources to spend: gold most often, then anything the tables know
            if (Chance(r, 0.4)) {
                GameCore::AddPlayerItem(GameDatas::goldItemId, Between(r, 1000, 200000));
                return "AddPlayerItem(gold)";
            }
            static const std::array kGranted = {
                enItemType::ExpPotion, enItemType::UpgradeHeroStar, enItemType::HeroFragments,
                enItemType::HeroGainSkills, enItemType::WashingSkill, enItemType::UpgradeEquipmentLevel,
                enItemType::UpgradeEquipmentStar, enItemType::NewEquipmentEntryPosition,
                enItemType::EquipmentWashing, enItemType::LockEquipmentEntry, enItemType::EquipmentEssence,
                enItemType::TalentPoints, enItemType::Equipment, enItemType::Hero,
                enItemType::CopySpecifiedScroll, enItemType::HeroDungeonAssignment};
            // Drawing the kind first gives each of the 16 kinds the same chance, however many
            // table rows it has.
            const auto ids = ItemIdsOfType(*Pick(r, kGranted));
            if (const int* id = Pick(r, ids)) {
                GameCore::AddPlayerItem(*id, Between(r, 1, 60));
                return "AddPlayerItem";
            }
            // The tables have no item of the drawn kind, so the step ends without calling a rule.
            return "AddPlayerItem(none)";
        }
        case 2:
            GameCore::DoCallOneHero();
            return "DoCallOneHero";
        case 3:
            GameCore::DoCallTenHero();
            return "DoCallTenHero";
        case 4:
            GameCore::ShowAdToSetCallOneEnable();
            return "ShowAdToSetCallOneEnable";
        case 5:
            // C++ leaves open which argument is evaluated first, and both draw from r, so compare
            // sequences within one build.
            GameCore::UpgradeHeroLevel(AnyHero(r), AnyStackOfType(r, enItemType::ExpPotion));
            return "UpgradeHeroLevel";
        case 6: {
            const auto hero = AnyHero(r);
            auto stack = AnyStackOfType(r, Chance(r, 0.5) ? enItemType::UpgradeHeroStar : enItemType::HeroFragments);
            // A randomly drawn fragment stack need not fit the drawn hero. Half the time the
            // hero's own fragments are looked up instead; if none are owned, the first choice
            // stays.
            if (hero && Chance(r, 0.5)) {
                const int fragmentId = GameCore::GetSuiPianIdByHeroId(hero->itemId);
                if (auto* own = PlayerDatas::playerOrdinaryItemDatas.find(fragmentId)) stack = *own;
            }
            GameCore::UpgradeHeroStart(hero, stack);
            return "UpgradeHeroStart";
        }
        case 7:
            GameCore::AddNewHeroZhanJi(AnyHero(r), AnyStackOfType(r, enItemType::HeroGainSkills));
            return "AddNewHeroZhanJi";
        case 8: {
            const auto hero = AnyHero(r);
            // Takes the key of a random entry, with 0 standing in when there is no hero or the
            // list is empty.
            const int slot = hero && !hero->zhanJiList.empty() ? Pick(r, hero->zhanJiList)->first : 0;
            GameCore::ResetHeroZhanJi(hero, AnyStackOfType(r, enItemType::WashingSkill), slot);
            return "ResetHeroZhanJi";
        }
        case 9:
            GameCore::DoComposeHero(AnyStackOfType(r, enItemType::HeroFragments));
            return "DoComposeHero";
        case 10:
            GameCore::SetArrayingPositionId(AnyHero(r), Chance(r, 0.15) ? -1 : Between(r, 1, 5));
            return "SetArrayingPositionId";
        case 11:
            GameCore::EquipEquipment(AnyPiece(r), AnyHero(r));
            return "EquipEquipment";
        case 12:
            GameCore::TakeOffEquipment(AnyPiece(r));
            return "TakeOffEquipment";
        case 13:
            GameCore::UpgradeEquipmentLevel(AnyPiece(r), AnyStackOfType(r, enItemType::UpgradeEquipmentLevel));
            return "UpgradeEquipmentLevel";
        case 14:
            GameCore::UpgradeEquipmentStar(AnyPiece(r), AnyStackOfType(r, enItemType::UpgradeEquipmentStar));
            return "UpgradeEquipmentStar";
        case 15:
            GameCore::UnlockEquipmentEntryPosition(AnyPiece(r),
                                                   AnyStackOfType(r, enItemType::NewEquipmentEntryPosition));
            return "UnlockEquipmentEntryPosition";
        case 16: {
            const auto piece = AnyPiece(r);
            std::vector<int> locked;
            if (piece) {
                for (const auto& [position, entry] : piece->entryDatas) {
                    // Each position is locked with a chance of one in four, so the list is often
                    // empty, and then the call below passes a null lock stack without drawing one.
                    if (Chance(r, 0.25)) locked.push_back(position);
                }
            }
            GameCore::ResetEquipmentEntry(piece, AnyStackOfType(r, enItemType::EquipmentWashing), locked,
                                          locked.empty() ? nullptr : AnyStackOfType(r, enItemType::LockEquipmentEntry));
            return "ResetEquipmentEntry";
        }
        case 17:
            if (Chance(r, 0.3)) {
                GameCore::DoDismantleEquipment(AnyPiece(r));
                return "DoDismantleEquipment";
            }
            GameCore::UpgradeItem(AnyStackOfType(r, enItemType::ExpPotion));
            return "UpgradeItem";
        case 18:
        case 19: {
            // With offers present, 80% of draws take one: 16% of all count an ad view and 64% buy.
            // The remaining 20%, and draws that find no shop data or offers, fall through to the
            // refresh.
            if (PlayerDatas::playerShopData && Chance(r, 0.8)) {
                if (const auto* offer = Pick(r, PlayerDatas::playerShopData->playerShopGoodsDatas)) {
                    // Copied because the rule may change the shop's list, which offer points into.
                    const PlayerShopGoodsData good = offer->second;
                    if (Chance(r, 0.2)) {
                        GameCore::AddViewAdCount(good);
                        return "AddViewAdCount";
                    }
                    GameCore::DoBuyShopGoods(good);
                    return "DoBuyShopGoods";
                }
            }
            GameCore::RefreshShop(*Pick(r, kShopTypes), Chance(r, 0.5));
            return "RefreshShop";
        }
        case 20: {
            const auto shown = GameCore::GetShowTaskIdList();
            std::vector<int> ids;
            for (const auto& [type, tasks] : shown) {
                for (const TaskData* task : tasks) ids.push_back(task->taskId);
            }
            const int* id = Pick(r, ids);
            // Each shown task has the same chance, whatever its type; 0 is passed when none is
            // shown.
            GameCore::ClaimTaskReward(id ? *id : 0,
                                      Chance(r, 0.3) ? enTaskRewardType::AdReward : enTaskRewardType::OrdinaryReward);
            return "ClaimTaskReward";
        }
        case 21:
        case 22: {  // a level battle: the next level to clear or one cleared before
            int levelId = 0;
            // Stops at the first level without a record: with levels 1, 2, 3 and records for 1 and
            // 2, levelId is 3. When all have records it stays at the last one.
            for (const auto& [id, level] : GameDatas::levelDatas) {
                levelId = id;
                if (!PlayerDatas::playerLevelDatas.find(id)) break;
            }
            if (Chance(r, 0.3)) {
                if (const auto* cleared = Pick(r, PlayerDatas::playerLevelDatas)) levelId = cleared->first;
            }
            // With nobody in formation the step places a hero at position 1 instead of fighting,
            // so a later draw can find a team.
            if (GameCore::GetBattleHeroList().empty()) {
                GameCore::SetArrayingPositionId(AnyHero(r), 1);
                return "SetArrayingPositionId";
            }
            GameCore::DoBattleOver(enBattleType::GameLevel, levelId, Between(r, 0, 5),
                                   static_cast<float>(Between(r, 20, 400)));
            return "DoBattleOver(level)";
        }
        case 23: {
            const enDungeonsType type = *Pick(r, kDungeonTypes);
            const bool isAd = Chance(r, 0.2);
            if (!isAd && Chance(r, 0.2)) {
                GameCore::ShowAdToSetDungeonsEnable(type);
                return "ShowAdToSetDungeonsEnable";
            }
            // A result of -1 leaves nothing pending; any other id makes the next step settle that
            // battle before a new rule is drawn.
            pendingDungeon_ = GameCore::DoStartDungeonsBattle(type, isAd);
            return "DoStartDungeonsBattle";
        }
        case 24: {
            if (Chance(r, 0.5)) {
                if (const auto* talent = Pick(r, GameDatas::talentDatas)) {
                    GameCore::UpgradeTalent(talent->first);
                    return "UpgradeTalent";
                }
            }
            // Reached when the talent half was not drawn or the talent table is empty; the three
            // tower rules are equally likely.
            if (const auto* tower = Pick(r, GameDatas::towerDatas)) {
                const int id = tower->first;
                switch (Between(r, 0, 2)) {
                    case 0: GameCore::DoUnlockTowerByGold(id); return "DoUnlockTowerByGold";
                    case 1: GameCore::DoTowerShowAd(id); return "DoTowerShowAd";
                    default: GameCore::DoActiveTower(id); return "DoActiveTower";
                }
            }
            return "UpgradeTalent(none)";
        }
        case 25: {  // the timer routine after minutes or hours
            // Drawn in seconds, from 1 to 21600, and added as milliseconds. The clock must move
            // before the check so that the check sees the new time.
            g_clockMilliseconds += std::int64_t{Between(r, 1, 6 * 3600)} * 1000;
            GameCore::CheckTimerOnce();
            return "CheckTimerOnce";
        }
        case 26: {  // the timer routine past the daily reset
            // Moves 24 to 25 hours, so a daily boundary is crossed whatever the time of day was.
            g_clockMilliseconds += std::int64_t{24 * 3600 + Between(r, 0, 3600)} * 1000;
            GameCore::CheckTimerOnce();
            return "CheckTimerOnce(next day)";
        }
        default: {
            if (Chance(r, 0.5)) {
                const auto scroll = AnyStackOfType(r, enItemType::HeroDungeonAssignment);
                const auto hero = AnyHero(r);
                // Without a hero the id passed is 0.
                GameCore::UseHeroDungeonAssignment(scroll, hero ? hero->itemId : 0);
                return "UseHeroDungeonAssignment";
            }
            static const std::array kNames = {"霜原骑士", "白骑士", "北风", "雪原之狼"};
            GameCore::ChangePlayerNickname(*Pick(r, kNames));
            return "ChangePlayerNickname";
        }
    }
}

}  // namespace killharness
