/*
 * Checks that the enum reflection tables agree with themselves and keep the numbers and names that
 * stored data relies on. ExpectAll unpacks a tuple of enum types and runs
 * ExpectConsistentReflection on each, which walks the member list and looks every member up by
 * name and by value. A second test pins single values, because a consistent table can still be
 * renumbered by mistake.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "data/Enums.h"

namespace {

// Inserting into the two sets fails on a repeat, which would make a lookup by value or by name
// ambiguous.
template <class E>
void ExpectConsistentReflection() {
    std::set<int> values;
    std::set<std::string_view> names;
    for (const auto& m : EnumMembers<E>()) {
        EXPECT_TRUE(values.insert(EnumValue(m.value)).second) << EnumTraits<E>::typeName << " value repeated";
        EXPECT_TRUE(names.insert(m.name).second) << EnumTraits<E>::typeName << " name repeated";
        EXPECT_EQ(EnumName(m.value), m.name);
        EXPECT_EQ(EnumFromName<E>(m.name), m.value);
        EXPECT_EQ(EnumFromValue<E>(EnumValue(m.value)), m.value);
    }
    EXPECT_FALSE(EnumFromName<E>("NoSuchMember").has_value());
    EXPECT_FALSE(EnumFromValue<E>(-1).has_value());
    // The enums are one byte wide, so a cast made before the range check would turn 256 into 0 and
    // -1 into 255, and either could then match a real member.
    EXPECT_FALSE(EnumFromValue<E>(256).has_value());
    static_assert(sizeof(E) == 1);
}

// The pointer only carries the list of types and is not dereferenced, so a null one will do. The
// comma fold makes one call per type, from left to right.
template <class... E>
void ExpectAll(std::tuple<E...>*) {
    (ExpectConsistentReflection<E>(), ...);
}

// The list is kept by hand: a new enumeration is covered only once it is added here.
TEST(Enums, EveryEnumerationReflectsBothWays) {
    using All = std::tuple<enBattleType, enBattleUnitType, enBattleUnitFeature, enBattleTextType, enEnemyType,
                           enItemType, enItemQuality, enPropUseType, enSkillType, enSkillResultType,
                           enSkillTargetType, enSkillRangeType, enSkillValueGetType, enBuffType,
                           enEquipmentPosition, enEquipmentEntryType, enGoldConsumeType, enShopType, enBuyType,
                           enTaskType, enTaskConditionType, enTaskStatus, enTaskRewardType, enDungeonsType,
                           enTalentType, enTalentGainType, enTowerUnlockType, enGuide, enGuideType, enAdType,
                           enChannelId, enGameTongJiType, enSDKType, enSoundType, enRequestType,
                           enResponseType>;
    ExpectAll(static_cast<All*>(nullptr));
}

// Inserting or reordering members shifts the numbers after them, which these checks bring to
// light.
TEST(Enums, ValuesAndNamesTheSavesDependOn) {
    EXPECT_EQ(EnumValue(enItemType::EquipmentEssence), 18);
    EXPECT_EQ(EnumValue(enPropUseType::ExpPotion), 1);  // this one starts at 1
    EXPECT_FALSE(EnumFromValue<enPropUseType>(0).has_value());
    EXPECT_EQ(EnumValue(enGuide::End), 33);
    EXPECT_EQ(EnumValue(enGoldConsumeType::EquipmentResetEntryLock7), 13);
    EXPECT_EQ(EnumValue(enChannelId::Steam), 8);
    EXPECT_EQ(EnumValue(enSoundType::Cj018), 23);
    EXPECT_EQ(EnumCount<enTalentGainType>(), 13u);
    EXPECT_EQ(EnumName(enShopType::ResourceShop), "ResourceShop");
    EXPECT_EQ(EnumName(enBuffType::NULL_), "NULL");
    // The C++ identifier has a trailing underscore because NULL is a macro, while the reflected
    // name is plain "NULL" in both directions.
    EXPECT_EQ(EnumFromName<enSkillValueGetType>("NULL"), enSkillValueGetType::NULL_);
    EXPECT_EQ(EnumName(enChannelId::A4399), "A4399");
    EXPECT_EQ(EnumName(static_cast<enShopType>(9)), "");
}

}  // namespace
