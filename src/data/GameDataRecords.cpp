/*
 * Works out values that the plain records do not store: an enemy's attack and blood at its level,
 * a task's rewards as plain counts, and answers to channel and version questions. BattleEnemyData
 * looks its enemy up in GameDatas, so that table must be loaded first. The server checks compare
 * with AppVersionNumber when the caller passes no version.
 */
#include "data/GameDataRecords.h"

#include <cmath>
#include <limits>

#include "data/GameDatas.h"
#include "fk_build_settings.h"

namespace {

// Truncates toward zero; values beyond the int range stick to its ends and NaN reads as 0.
int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2147483520 is the largest float below 2^31, so anything from there up returns the int
    // maximum before the cast, which is undefined for values outside the int range.
    if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

void ItemData::CopyItemData(ItemData& target) const {
    target.itemId = itemId;
    target.itemType = itemType;
    target.itemName = itemName;
    target.itemQuality = itemQuality;
    target.itemDescription = itemDescription;
    target.itemValue = itemValue;
    target.isUpgrade = isUpgrade;
}

const EnemyData& BattleEnemyData::GetEnemyData() const { return GameDatas::enemyDatas.at(enemyId); }

int BattleEnemyData::GetEnemyAttack() const {
    const EnemyData& e = GetEnemyData();
    // Level 1 gives initAttack itself; with initAttack 100, attackGrow 2.5 and level 4 the sum is
    // 107.5, which returns 107.
    return TruncateToInt(static_cast<float>(e.initAttack) + e.attackGrow * static_cast<float>(enemyLevel - 1));
}

int BattleEnemyData::GetEnemyBlood() const {
    const EnemyData& e = GetEnemyData();
    return TruncateToInt(static_cast<float>(e.initMaxBlood) + e.bloodGrow * static_cast<float>(enemyLevel - 1));
}

OrderedMap<int, int> TaskData::GetTaskRewards(enTaskRewardType rewardType) const {
    OrderedMap<int, int> rewards;
    if (const auto* items = taskRewards.find(rewardType)) {
        rewards.reserve(items->size());
        for (const auto& [itemId, count] : *items) rewards.insert_or_assign(itemId, count.get());
    }
    return rewards;
}

bool ServerConfigData::IsShowWeChat(enChannelId channel, int appVersion) const {
    if (!weChatChannelVersionDatas) return false;
    const VersionSetData* entry = weChatChannelVersionDatas->find(channel);
    if (!entry) return false;
    return entry->version >= appVersion && entry->setData == 1;
}

bool ServerConfigData::IsAntiAddiction(enChannelId channel, int appVersion) const {
    if (!antiAddictionChannelVersionDatas) return true;
    const VersionSetData* entry = antiAddictionChannelVersionDatas->find(channel);
    if (!entry) return true;
    return !(appVersion >= entry->version && entry->setData == 0);
}

int ServerConfigData::VersionNumber(std::string_view versionText) {
    long long value = 0;
    for (char c : versionText) {
        if (c < '0' || c > '9') continue;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the value is within the int range before the next
        // multiplication and long long cannot overflow.
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

int ServerConfigData::AppVersionNumber() {
    static const int number = VersionNumber(FK_BUILD_APP_VERSION);
    return number;
}
