/*
 * Works out what the player records do not store: battle attributes and battle value, upgrade
 * costs, which upgrades are possible now, and the seconds left on timers. The records hold ids and
 * counts; their functions look up the fixed tables in GameDatas and the player's other records in
 * the static members of PlayerDatas, so both must be filled first. Hero numbers flow from
 * BaseAttributes through worn equipment and talents in GetHeroAttributes to GetHeroBattleValue.
 * The hero's Is... checks only read and spend nothing, while the member functions that change a
 * record save it through PlayerDatas afterwards.
 */
#include "player/PlayerRecords.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "player/PlayerDatas.h"

// Battle values must match to the unit: every step below is single precision where the game
// computes in single precision, and this library is built with floating-point contraction off.

namespace {

// Truncates toward zero. A value beyond the int range stays at its end and NaN gives 0: converting
// such a float straight to int has no defined result.
int Trunc(float v) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    // The bound is 2^31 because the largest int has no exact float. The next float below it is
    // 2147483520, which still fits, so what passes both tests can be cast.
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Owned count of an ordinary item stack, 0 without one.
int OwnedCount(int itemId) {
    // Two things can be absent: the map entry (null result of find) and the record it points to.
    // Both count as owning nothing.
    const auto* stack = PlayerDatas::playerOrdinaryItemDatas.find(itemId);
    return stack && *stack ? (*stack)->itemCount() : 0;
}

int GoldPrice(enGoldConsumeType row) { return GameDatas::goldConsumeTypeDatas.at(row); }

int OwnedGold() { return OwnedCount(GameDatas::goldItemId); }

const ItemData* ItemOf(const PlayerItemData& stack) { return GameDatas::FindItemData(stack.itemId); }

// True when some owned ordinary stack satisfies the predicate (given its table record).
template <class Pred>
bool AnyOwnedStack(Pred pred) {
    for (const auto& [itemId, stack] : PlayerDatas::playerOrdinaryItemDatas) {
        if (!stack) continue;
        // A stack whose item id has no table record is skipped, as an empty entry is, so the
        // predicate gets valid references.
        const ItemData* item = ItemOf(*stack);
        if (item && pred(*item, *stack)) return true;
    }
    return false;
}

bool OwnsStackOfType(enItemType type) {
    // The count is tested too, because a used-up stack may still be in the map with 0 items.
    return AnyOwnedStack(
        [type](const ItemData& item, const PlayerItemData& stack) { return item.itemType == type && stack.itemCount() > 0; });
}

float StarFactor(int star, float rate) {
    // Star 2 at rate 0.25 gives 1.5, and star 0 gives 1, which leaves the value unchanged. The
    // product is rounded to float before 1 is added.
    const float starRate = static_cast<float>(star) * rate;
    return 1.0f + starRate;
}

}  // namespace

// ---- hero --------------------------------------------------------------------------------------

PlayerHeroData::PlayerHeroData(int itemId, int bagPosnr) : bagPosnr(bagPosnr) {
    this->itemId = itemId;
    set_itemCount(1);
    arrayingPositionId = -1;
    isNew = true;
}

const HeroData& PlayerHeroData::GetHeroData() const {
    const HeroData* hero = GameDatas::FindHeroData(itemId);
    // Callers use the returned reference without a check, so an unknown item id ends in this
    // exception and not in a null pointer.
    if (!hero) throw std::out_of_range("no hero data for item " + std::to_string(itemId));
    return *hero;
}

OrderedMap<enEquipmentPosition, std::shared_ptr<PlayerEquipmentData>> PlayerHeroData::GetPlayerEquipmentDataList()
    const {
    OrderedMap<enEquipmentPosition, std::shared_ptr<PlayerEquipmentData>> worn;
    for (const auto& piece : PlayerDatas::playerEquipmentDataList) {
        // Equipment names its wearer by bag position, not by item id, so two heroes of the same
        // kind keep separate gear. The map shares the pieces with the player's list; they are not
        // copies.
        if (piece && piece->playerHeroBagPosnr == bagPosnr) worn.insert(piece->GetEquipmentData().position, piece);
    }
    return worn;
}

int PlayerHeroData::GetUpgradeNeedExp() const {
    // The power is taken in double but with the float 1.2 widened, then narrowed again; writing
    // 1.2 as a double could shift a result. Level 1 needs 10 exp, and level 10 needs 158 (10 x
    // 15.8489, truncated).
    const float power = static_cast<float>(std::pow(static_cast<double>(heroLevel()), static_cast<double>(1.2f)));
    return Trunc(10.0f * power);
}

// Star 0 needs 10 items, star 3 needs 25.
int PlayerHeroData::GetUpgradeHeroStartNeedCount() const { return heroStar() * 5 + 10; }

// Integer division: a new slot opens only when the star count reaches the next full multiple.
int PlayerHeroData::GetMaxZhanJiCount() const { return heroStar() / GameDatas::UnlockGainSkillStarCount; }

bool PlayerHeroData::RandomNewZhanJi(int positionId) {
    std::vector<double> rates;
    rates.reserve(GameDatas::zhanJiRates.size());
    for (const auto& [quality, rate] : GameDatas::zhanJiRates) rates.push_back(rate);
    // Only the rates are passed on, without their qualities. The hit is compared with the number
    // of skillQuality below, so the order of zhanJiRates has to agree with the enumeration values.
    const int quality = CommonFunctions::RandomHit(std::span<const double>(rates));
    std::vector<int> candidates;
    for (const auto& [id, skill] : GameDatas::skillDatas) {
        if (skill.skillType == enSkillType::ZhanJi && static_cast<int>(skill.skillQuality) == quality) {
            candidates.push_back(id);
        }
    }
    // With no skill of the drawn quality nothing is changed or saved. The test also keeps the
    // upper bound below from becoming -1.
    if (candidates.empty()) return false;
    const int pick = CommonFunctions::RandomInt(0, static_cast<int>(candidates.size()) - 1);
    // Replaces the skill already in this position, if there is one. The candidates are not
    // filtered by the hero's other positions, so the same skill can be drawn again.
    zhanJiList.insert_or_assign(positionId, candidates[static_cast<std::size_t>(pick)]);
    PlayerDatas::SavePlayerHeroDatas();
    return true;
}

namespace {

BattleUnitAttributes BaseAttributes(const PlayerHeroData& hero) {
    const HeroData& h = hero.GetHeroData();
    const int level = hero.heroLevel();
    const int star = hero.heroStar();
    // Level 1 is the starting point and has no growth steps.
    const float levelSteps = static_cast<float>(level - 1);
    BattleUnitAttributes a;
    const float attackGrowth = h.attackGrow() * levelSteps;
    // For attack and blood the stars scale only the growth, not the table's base value, so at
    // level 1 they add nothing. With base 100, growth 10, level 11, star 2 and rate 0.25: 10 x 10
    // x 1.5 + 100 = 250.
    const float attackValue = attackGrowth * StarFactor(star, GameDatas::HeroStarAttackGrowAddRate);
    a.attack = Trunc(attackValue + static_cast<float>(h.attack()));
    const float bloodGrowth = h.bloodGrow() * levelSteps;
    const float bloodValue = bloodGrowth * StarFactor(star, GameDatas::HeroStarBloodGrowAddRate);
    a.maxBlood = Trunc(bloodValue + static_cast<float>(h.maxBlood()));
    // From here on the stars scale the whole table value, and the level plays no part.
    a.criticalProb = h.criticalProb * StarFactor(star, GameDatas::HeroStarcriticalProbAddRate);
    a.criticalDamage = h.criticalDamage * StarFactor(star, GameDatas::HeroStarCriticalDamageAddRate);
    a.attackSpeed = h.attackSpeed * StarFactor(star, GameDatas::HeroStarAttackSpeedAddRate);
    a.moveSpeed = h.moveSpeed * StarFactor(star, GameDatas::HeroStarMoveSpeedAddRate);
    a.attackDistance = h.attackDistance * StarFactor(star, GameDatas::HeroStarAttackDistanceAddRate);
    a.attackRestoreBlood = 0.0f;
    return a;
}

}  // namespace

BattleUnitAttributes PlayerHeroData::GetHeroAttributes() const {
    BattleUnitAttributes a = BaseAttributes(*this);
    // Percentage bonuses are collected as sums and applied once at the end, so two bonuses of 0.5
    // give x 2, not x 2.25. Critical values and blood restore are added directly instead, because
    // their gains are points and not rates.
    float attackRate = 0.0f;
    float bloodRate = 0.0f;
    float attackSpeedRate = 0.0f;
    float moveSpeedRate = 0.0f;
    float attackDistanceRate = 0.0f;
    for (const auto& [position, piece] : GetPlayerEquipmentDataList()) {
        attackRate += piece->GetAttackBonusRate();
        bloodRate += piece->GetBloodBonusRate();
        attackSpeedRate += piece->GetEntryValue(enEquipmentEntryType::AttackSpeed);
        moveSpeedRate += piece->GetEntryValue(enEquipmentEntryType::MoveSpeed);
        attackDistanceRate += piece->GetEntryValue(enEquipmentEntryType::AttackDistance);
        a.criticalProb += piece->GetEntryValue(enEquipmentEntryType::CriticalProb);
        a.criticalDamage += piece->GetEntryValue(enEquipmentEntryType::CriticalDamage);
        a.attackRestoreBlood += piece->GetEntryValue(enEquipmentEntryType::AttackRestoreBlood);
    }
    // Talent gains depend on the hero's unit type and join the same sums as the equipment, so
    // neither source multiplies the other.
    for (const auto& [gainType, gain] :
         PlayerDatas::GetTalentGainHeroAttributes(GetHeroData().battleUnitItemType)) {
        switch (gainType) {
            case enTalentGainType::Attack: attackRate += gain; break;
            case enTalentGainType::Blood: bloodRate += gain; break;
            case enTalentGainType::CriticalProb: a.criticalProb += gain; break;
            case enTalentGainType::CriticalDamage: a.criticalDamage += gain; break;
            case enTalentGainType::AttackSpeed: attackSpeedRate += gain; break;
            case enTalentGainType::MoveSpeed: moveSpeedRate += gain; break;
            case enTalentGainType::AttackDistance: attackDistanceRate += gain; break;
            default: break;  // the buff, debuff and cure gains act in battle only
        }
    }
    // The base was already truncated to int, and the result is truncated again. Base 250 with
    // equipment 0.5 and talents 0.25 gives 250 x 1.75 = 437.5, stored as 437.
    a.attack = Trunc(static_cast<float>(a.attack) * (1.0f + attackRate));
    a.maxBlood = Trunc(static_cast<float>(a.maxBlood) * (1.0f + bloodRate));
    a.attackSpeed *= 1.0f + attackSpeedRate;
    a.moveSpeed *= 1.0f + moveSpeedRate;
    a.attackDistance *= 1.0f + attackDistanceRate;
    return a;
}

int PlayerHeroData::GetHeroBattleValue() const {
    // Sum of the battle values of the hero's skills, looked up by skill quality. It is added to
    // the attack speed below, so it weighs as much as extra speed.
    float z = 0.0f;
    for (const auto& [slot, skillId] : zhanJiList) {
        const SkillData& skill = GameDatas::skillDatas.at(skillId);
        z += GameDatas::zhanJiQualityZhanLis.at(skill.skillQuality);
    }
    const BattleUnitAttributes a = GetHeroAttributes();
    // Multiplied in 64 bits, as the int product could overflow: 100000 attack and 50000 blood
    // already give 5000000000.
    const std::int64_t product = static_cast<std::int64_t>(a.attack) * static_cast<std::int64_t>(a.maxBlood);
    // From here the factors are applied one at a time, each rounded to float. Regrouping them can
    // change the last digits and so the truncated result.
    float p = (z + a.attackSpeed) * static_cast<float>(product);
    // The average damage factor over many hits: probability 0.5 and critical damage 3 give 0.5 x 2
    // + 1 = 2. Critical damage 1 means no gain.
    const float critical = a.criticalProb * (a.criticalDamage - 1.0f) + 1.0f;
    p = p * critical;
    // Movement and distance count only slightly: a value of 500 gives 1.05 here and 1.005 for the
    // distance below.
    const float move = a.moveSpeed / 10000.0f + 1.0f;
    p = move * p;
    const float distance = a.attackDistance / 100000.0f + 1.0f;
    p = distance * p;
    // Attack 200, blood 1000, speed 2, critical factor 2, no skills, movement or distance: 200000
    // x 2 x 2 = 800000, whose root 894.4 becomes 894.
    return Trunc(static_cast<float>(std::sqrt(static_cast<double>(p))));
}

void PlayerHeroData::SetIsNotNew() {
    isNew = false;
    PlayerDatas::SavePlayerHeroDatas();
}

bool PlayerHeroData::IsUpgradeHeroLevel() const {
    // A hero's level cannot be raised past the player's own level.
    if (heroLevel() >= PlayerDatas::playerLevel()) return false;
    if (OwnedGold() < GoldPrice(enGoldConsumeType::HeroUpgrade)) return false;
    // Potions of different kinds add up here. The sum is kept in 64 bits since large stacks of
    // strong potions could exceed an int.
    std::int64_t exp = 0;
    for (const auto& [itemId, stack] : PlayerDatas::playerOrdinaryItemDatas) {
        if (!stack) continue;
        const ItemData* item = ItemOf(*stack);
        if (item && item->itemType == enItemType::ExpPotion) {
            // The potion's value is truncated before it is multiplied: 3 potions worth 100.9 count
            // as 300.
            exp += static_cast<std::int64_t>(stack->itemCount()) * Trunc(item->itemValue);
        }
    }
    return exp >= GetUpgradeNeedExp();
}

bool PlayerHeroData::IsUpgradeHeroStart() const {
    if (heroStar() >= GameDatas::MaxHeroStar) return false;
    if (OwnedGold() < GoldPrice(enGoldConsumeType::HeroStar)) return false;
    const int need = GetUpgradeHeroStartNeedCount();
    const int heroId = itemId;
    // A single stack has to cover the whole need. At star 1 the need is 15, so 10 general star
    // items and 10 fragments together are not enough.
    return AnyOwnedStack([need, heroId](const ItemData& item, const PlayerItemData& stack) {
        // For hero fragments itemValue holds the item id of the hero they belong to, so fragments
        // of another hero do not count.
        const bool usable = item.itemType == enItemType::UpgradeHeroStar ||
                            (item.itemType == enItemType::HeroFragments && Trunc(item.itemValue) == heroId);
        return usable && stack.itemCount() >= need;
    });
}

bool PlayerHeroData::IsAddNewHeroZhanJi() const {
    // Below the first unlocking star count the maximum is 0, which equals the size of an empty
    // list, so the answer is false there as well.
    if (static_cast<int>(zhanJiList.size()) == GetMaxZhanJiCount()) return false;
    return OwnsStackOfType(enItemType::HeroGainSkills);
}

std::vector<enEquipmentPosition> PlayerHeroData::IsEquipEquipment() const {
    const auto worn = GetPlayerEquipmentDataList();
    std::vector<enEquipmentPosition> slots;
    for (const auto& piece : PlayerDatas::playerEquipmentDataList) {
        if (!piece || piece->IsEquip()) continue;
        const enEquipmentPosition slot = piece->GetEquipmentData().position;
        // Only slots that are still empty are reported; better pieces for filled slots are the
        // business of IsChangeEquipment.
        if (worn.contains(slot)) continue;
        bool listed = false;
        // Several unworn pieces can fit the same slot. The slot is listed once, in the order of
        // the first piece found.
        for (const auto s : slots) listed = listed || s == slot;
        if (!listed) slots.push_back(slot);
    }
    return slots;
}

std::vector<enEquipmentPosition> PlayerHeroData::IsUpgradeEquipmentLevel() const {
    std::vector<enEquipmentPosition> slots;
    // Gold and upgrade items are conditions shared by the worn pieces, so they are tested once
    // before the loop. One item of the type is enough at this point, whatever the piece's level.
    if (OwnedGold() < GoldPrice(enGoldConsumeType::EquipmentUpgrade)) return slots;
    if (!OwnsStackOfType(enItemType::UpgradeEquipmentLevel)) return slots;
    for (const auto& [slot, piece] : GetPlayerEquipmentDataList()) {
        if (piece->equipmentLevel() < GameDatas::MaxEquipmentLevel) slots.push_back(slot);
    }
    return slots;
}

std::vector<enEquipmentPosition> PlayerHeroData::IsUpgradeEquipmentStar() const {
    std::vector<enEquipmentPosition> slots;
    // The gold is compared with each piece on its own and not reduced in between: with 100 gold,
    // two pieces costing 80 are both listed although only one can be paid.
    const int gold = OwnedGold();
    for (const auto& [slot, piece] : GetPlayerEquipmentDataList()) {
        if (piece->equipmentStar() >= GameDatas::MaxEquipmentStar) continue;
        if (gold < piece->GetUpgradeConsumeGoldCount()) continue;
        const int essence = piece->GetConsumeEquipmentEssenceCount();
        // The essence count is 0 outside the quality step, and then the player's stock is not
        // looked up.
        if (essence > 0 && OwnedCount(GameDatas::equipmentEssenceId) < essence) continue;
        const enItemQuality quality = piece->GetEquipmentData().itemQuality;
        const int stones = piece->GetConsumeUpgradeStarItemCount();
        // The stones must have the piece's own quality and lie in one stack that covers the cost.
        const bool hasStones = AnyOwnedStack([quality, stones](const ItemData& item, const PlayerItemData& stack) {
            return item.itemType == enItemType::UpgradeEquipmentStar && item.itemQuality == quality &&
                   stack.itemCount() >= stones;
        });
        if (hasStones) slots.push_back(slot);
    }
    return slots;
}

std::vector<enEquipmentPosition> PlayerHeroData::IsUnlockEquipmentEntryPosition() const {
    std::vector<enEquipmentPosition> slots;
    if (!OwnsStackOfType(enItemType::NewEquipmentEntryPosition)) return slots;
    for (const auto& [slot, piece] : GetPlayerEquipmentDataList()) {
        // A slot stays listed until the number of unlocked positions equals the piece's own
        // maximum from the table.
        if (piece->unlockEntryPositionCount != piece->GetEquipmentData().maxTermNum) slots.push_back(slot);
    }
    return slots;
}

std::vector<enEquipmentPosition> PlayerHeroData::IsChangeEquipment() const {
    std::vector<enEquipmentPosition> slots;
    for (const auto& [slot, piece] : GetPlayerEquipmentDataList()) {
        const int quality = piece->Quality();
        for (const auto& other : PlayerDatas::playerEquipmentDataList) {
            if (!other || other->IsEquip()) continue;
            const EquipmentData& data = other->GetEquipmentData();
            // Only a strictly higher quality counts; level, stars and entries are not weighed. The
            // first such piece settles the slot, hence the break.
            if (data.position == slot && static_cast<int>(data.itemQuality) > quality) {
                slots.push_back(slot);
                break;
            }
        }
    }
    return slots;
}

// ---- equipment ---------------------------------------------------------------------------------

const EquipmentEntryData& PlayerEquipmentEntryData::GetEquipmentEntryData() const {
    return GameDatas::equipmentEntryDatas.at(entryId);
}

const EquipmentData& PlayerEquipmentData::GetEquipmentData() const {
    const EquipmentData* data = GameDatas::FindEquipmentData(itemId);
    if (!data) throw std::out_of_range("no equipment data for item " + std::to_string(itemId));
    return *data;
}

int PlayerEquipmentData::Quality() const { return static_cast<int>(GetEquipmentData().itemQuality); }

float PlayerEquipmentData::GetEntryValue(enEquipmentEntryType entryType) const {
    // Entries of the same type add up, and a piece without one gives 0, so callers need not ask
    // first.
    float sum = 0.0f;
    for (const auto& [position, entry] : entryDatas) {
        if (entry.GetEquipmentEntryData().entryType == entryType) sum += entry.entryValue();
    }
    return sum;
}

namespace {

float BonusRate(float entries, float initRate, int level, int quality) {
    // The 1 is added in double here, while qualityBase below is summed in float and widened
    // afterwards. The two round differently, so they should not be merged into one form.
    const float initFactor = static_cast<float>(
        std::pow(1.0 + static_cast<double>(GameDatas::EquipmentQualityInitAddRate), static_cast<double>(quality)));
    const float qualityBase = 1.0f + GameDatas::EquipmentQualityAddRate;  // the float 1.1
    const float levelFactor =
        static_cast<float>(std::pow(static_cast<double>(qualityBase), static_cast<double>(quality)));
    const float initPart = initRate * initFactor;
    // Level 1 gives no level bonus. With a level rate of 0.01, level 11 and quality 2, the level
    // part is 10 x 0.01 x 1.21 = 0.121.
    const float levelRate = static_cast<float>(level - 1) * GameDatas::EquipmentLevelAddRate;
    const float levelPart = levelRate * levelFactor;
    // The entries are added as they are; quality and level do not scale them.
    const float withInit = entries + initPart;
    return withInit + levelPart;
}

}  // namespace

float PlayerEquipmentData::GetAttackBonusRate() const {
    return BonusRate(GetEntryValue(enEquipmentEntryType::Attack), initAttackBonusRate(), equipmentLevel(), Quality());
}

float PlayerEquipmentData::GetBloodBonusRate() const {
    return BonusRate(GetEntryValue(enEquipmentEntryType::Blood), initBloodBonusRate(), equipmentLevel(), Quality());
}

int PlayerEquipmentData::GetNextQualityItemId() const {
    const EquipmentData& self = GetEquipmentData();
    // LG is the top quality and has no successor; -1 also results when the table has no matching
    // piece.
    if (self.itemQuality == enItemQuality::LG) return -1;
    const int wanted = static_cast<int>(self.itemQuality) + 1;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        // The table mixes kinds of items, so the cast yields null for anything that is not
        // equipment. The first match in table order wins.
        const auto* equipment = dynamic_cast<const EquipmentData*>(item.get());
        if (equipment && equipment->position == self.position && static_cast<int>(equipment->itemQuality) == wanted) {
            return id;
        }
    }
    return -1;
}

int PlayerEquipmentData::GetConsumeUpgradeStarItemCount() const {
    const int q = Quality();
    // Stars run on across qualities, so the stars gained before quality q are taken off first.
    // With 10 stars per quality, quality 2 at star 23 costs 4 x 3 - 2 + 18 = 28; the first step of
    // that quality costs 16, and each further star 4 more.
    return 4 * (equipmentStar() - GameDatas::UpgradeEquipmentQualityStarCount * q) - q + 18;
}

int PlayerEquipmentData::GetDismantleEquipmentEssenceCount() const {
    return GameDatas::dismantleEquipmentDatas.at(GetEquipmentData().itemQuality);
}

int PlayerEquipmentData::GetConsumeEquipmentEssenceCount() const {
    // A remainder of 9 marks the quality step, the last one when a quality has 10 stars: star 19
    // costs essence, star 20 none. The 9 is fixed here and in GetUpgradeConsumeGoldCount, so it
    // has to change together with UpgradeEquipmentQualityStarCount.
    if (equipmentStar() % GameDatas::UpgradeEquipmentQualityStarCount != 9) return 0;
    return GameDatas::consumeEquipmentEssenceDatas.at(GetEquipmentData().itemQuality);
}

int PlayerEquipmentData::GetUpgradeConsumeGoldCount() const {
    return equipmentStar() % GameDatas::UpgradeEquipmentQualityStarCount == 9
               ? GoldPrice(enGoldConsumeType::EquipmentQuliaty)
               : GoldPrice(enGoldConsumeType::EquipmentStar);
}

// ---- the rest ------------------------------------------------------------------------------------

const TalentData& PlayerTalentData::GetTalentData() const { return GameDatas::talentDatas.at(talentId); }

enTaskStatus PlayerTaskData::GetTaskStatus(int taskId) const {
    // A task without an entry counts as not reached, and asking does not add one.
    const enTaskStatus* status = taskStatuss.find(taskId);
    return status ? *status : enTaskStatus::NotReach;
}

const ShopGoodsData& PlayerShopGoodsData::GetShopGoodsData() const { return GameDatas::shopGoodsDatas.at(goodsId); }

PlayerShopData::PlayerShopData() {
    for (const auto& member : EnumMembers<enShopType>()) {
        // The earliest date makes the first refresh overdue at once, since
        // GetAutoRefreshGoodsRemainder then returns a large negative number.
        lastAutoRefreshGoodsTime.insert_or_assign(member.value, DateTime::MinValue());
        shopIsPrompts.insert_or_assign(member.value, false);
    }
}

namespace {

double SecondsSince(DateTime t) { return PlayerClock::Now().SecondsSince(t); }

// hours (a float table value) x 3600 in single precision, then the remainder in double.
double Remainder(float hours, DateTime since) {
    // With 8 hours and 3600 seconds passed, 28800 - 3600 = 25200 seconds remain. The result is not
    // cut at 0: a negative value tells how long the wait is overdue.
    const float period = hours * 3600.0f;
    return static_cast<double>(period) - SecondsSince(since);
}

}  // namespace

double PlayerShopData::GetAutoRefreshGoodsRemainder(enShopType shopType) const {
    const DateTime* last = lastAutoRefreshGoodsTime.find(shopType);
    return Remainder(GameDatas::RefreshShopSpaceTimes.at(shopType), last ? *last : DateTime::MinValue());
}

PlayerCallHeroData::PlayerCallHeroData() {
    // The clock is read once so that the three timers start equal. A new record therefore waits a
    // full hour for the single call and a full day for the ten call, while the ad calls start at
    // their maximum.
    const DateTime now = PlayerClock::Now();
    lastEnableCallOneHeroTime = now;
    lastEnableCallTenHeroTime = now;
    lastInitAdEnableCallOneHeroTime = now;
    adEnableCallOneHeroCount = GameDatas::MaxAdEnableCallOneHeroCount;
}

double PlayerCallHeroData::GetEnableCallOneHeroRemainder() const {
    return 3600.0 - SecondsSince(lastEnableCallOneHeroTime);
}
double PlayerCallHeroData::GetEnableCallTenHeroRemainder() const {
    return 86400.0 - SecondsSince(lastEnableCallTenHeroTime);
}
double PlayerCallHeroData::GetAdEnableCallOneHeroCountRemainder() const {
    return 3600.0 - SecondsSince(lastInitAdEnableCallOneHeroTime);
}

PlayerDungeonsData::PlayerDungeonsData(enDungeonsType type) : dungeonsType(type) {
    // A type without a maximum in the table starts with no entries.
    const int* most = GameDatas::DungeonsMaxCount.find(type);
    enableCount = most ? *most : 0;
    const DateTime now = PlayerClock::Now();
    lastAddEnableCountTime = now;
    lastInitAdEnableTime = now;
    adEnableCount = GameDatas::MaxAdEnableDungonCount;
}

double PlayerDungeonsData::GetEnableRemainder() const {
    // The wait between entries depends on the dungeon type, unlike the fixed hour of
    // GetAdEnableRemainder.
    return Remainder(GameDatas::EnableDungeonsSpaceTimes.at(dungeonsType), lastAddEnableCountTime);
}
double PlayerDungeonsData::GetAdEnableRemainder() const { return 3600.0 - SecondsSince(lastInitAdEnableTime); }

PlayerStatisticsData::PlayerStatisticsData() : lastInitTime(PlayerClock::Now()) {}

double PlayerStatisticsData::GetInitRemainder() const { return 86400.0 - SecondsSince(lastInitTime); }

// Clears only the daily counters; viewAdCount, for example, runs on. It does not test whether a
// day has passed, so callers ask GetInitRemainder first if that matters.
void PlayerStatisticsData::InitTodayDatas() {
    viewAdCountToday = 0;
    passLevelCountToday = 0;
    cellHeroCountToday = 0;
    upgradeHeroLevelCountToday = 0;
    upgradeHeroStarCountToday = 0;
    upgradeEquipmentLevelCountToday = 0;
    upgradeEquipmentStarCountToday = 0;
    const std::int64_t seconds = PlayerClock::Now().Seconds() - lastInitTime.Seconds();
    const std::int64_t hours = seconds / 3600;  // truncated toward zero
    // Moves the start by whole days only, so the daily rhythm does not drift with the time of the
    // call. After 50 hours it moves by 48, and GetInitRemainder then gives 22 hours; after less
    // than a day it stays where it was.
    lastInitTime = lastInitTime.AddHours((hours / 24) * 24);
    PlayerDatas::SavePlayerStatisticsData();
}

void PlayerStatisticsData::DoViewAd() {
    // The daily and the lifetime counter rise together; only the daily one is cleared by
    // InitTodayDatas.
    ++viewAdCountToday;
    ++viewAdCount;
    PlayerDatas::SavePlayerStatisticsData();
}
