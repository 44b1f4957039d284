// The game's enumerations: members, numeric values and display descriptions, plus the
// name <-> value reflection every other component uses (JSON map keys, save values, data tables).
//
// Every enumeration is 8-bit. Data tables and plain save values hold the decimal number; saved JSON
// holds the number as a value and the member name as a map key.
//
// Members literally named NULL in the game's vocabulary are spelled NULL_ in C++ (NULL is a macro);
// their name text is still "NULL", so JSON keys and EnumName() stay exact.
//
//   EnumName(e)                -> member name ("ResourceShop"), empty for an undeclared value
//   EnumFromName<E>("...")     -> std::optional<E>
//   EnumFromValue<E>(int)      -> std::optional<E> (only declared members)
//   EnumDescription(e)         -> Chinese description, or the member name when there is none
//   EnumMembers<E>()           -> every member in declaration (= value) order
//   EnumValue(e)               -> the decimal number
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

// Binds the number, name text and description of an enum member into one row that exists at
// compile time. Each enumeration has an EnumTraits specialisation whose constexpr members table is
// the single source for the functions at the end. Lookups from a value go through FindEnumMember,
// while lookups from a name or number scan the same table directly. GameEnum lets a type into
// those functions only when its table exists. The data is immutable, so calls have no required
// order, but an enum and its table must be edited together because the compiler does not notice an
// enumerator that has no row.
template <class E>
struct EnumMember {
    // Lookups compare this field rather than using the row's position, so a table need not start
    // at 0 or be free of gaps.
    E value;
    // Views a string literal in the tables below, so it owns nothing and stays valid for the whole
    // run. It is typed by hand separately from the enumerator, which is how NULL_ can carry the
    // text "NULL".
    std::string_view name;
    std::string_view description;  // empty when the member has none
};

// Specialised below for every enumeration of the game.
template <class E>
struct EnumTraits;

// EnumTraits is only declared in its general form, so asking an unspecialised enum for members
// makes the requirement false instead of breaking compilation inside a function body. The
// is_enum_v test comes first and rejects a type such as int without looking at the traits. A
// specialisation has to be visible before its enum is first checked against this concept.
template <class E>
concept GameEnum = std::is_enum_v<E> && requires { EnumTraits<E>::members; };

// kind of battle
enum class enBattleType : std::uint8_t { GameLevel = 0, Dungeons = 1 };
// attack style
enum class enBattleUnitType : std::uint8_t { Melee = 0, Long = 1 };
// role of a hero
enum class enBattleUnitFeature : std::uint8_t { Defense = 0, Output = 1, Cure = 2, OutputDefense = 3 };
// floating battle number
enum class enBattleTextType : std::uint8_t { Damage = 0, CriticalDamage = 1, Cure = 2 };
// ordinary enemy or boss
enum class enEnemyType : std::uint8_t { Ordinary = 0, Boss = 1 };
// kind of every game item; decides how an item is granted
enum class enItemType : std::uint8_t {
    // Numbered independently of enPropUseType even where the names agree: ExpPotion is 3 here and
    // 1 there, and a 3 read as enPropUseType would mean WashingSkill. Names do not always carry
    // over either, since NewEquipmentEntryPosition here corresponds to no identically named member
    // there. Convert with an explicit mapping, not a cast.
    Item = 0, Equipment = 1, Gold = 2, ExpPotion = 3, UpgradeHeroStar = 4, WashingSkill = 5,
    LockingSkill = 6, Hero = 7, HeroFragments = 8, CopySpecifiedScroll = 9, TalentPoints = 10,
    HeroGainSkills = 11, NewEquipmentEntryPosition = 12, EquipmentWashing = 13, LockEquipmentEntry = 14,
    UpgradeEquipmentStar = 15, UpgradeEquipmentLevel = 16, HeroDungeonAssignment = 17,
    EquipmentEssence = 18,
};
// rarity of items, heroes, equipment, skills and entries, lowest first
enum class enItemQuality : std::uint8_t { N = 0, R = 1, SR = 2, SSR = 3, SP = 4, LG = 5 };
// what a usable prop does; values start at 1
enum class enPropUseType : std::uint8_t {
    // No member has the value 0, so a zero-initialised variable holds an undeclared value:
    // IsEnumMember returns false for it, EnumName returns an empty view and EnumFromValue(0)
    // returns nullopt.
    ExpPotion = 1, UpgradeHeroStar = 2, WashingSkill = 3, LockingSkill = 4, HeroGainSkills = 5,
    UpgradeEquipmentLevel = 6, UpgradeEquipmentStar = 7, NewEquipmentEntry = 8, EquipmentWashing = 9,
    LockEquipmentEntry = 10, SpecifyHeroInstance = 11,
};
// god-skill (innate) or war-skill (learnable)
enum class enSkillType : std::uint8_t { WuShenJi = 0, ZhanJi = 1 };
// what a skill does
enum class enSkillResultType : std::uint8_t { Damage = 0, Cure = 1, Buff = 2 };
// how a skill picks its main target
enum class enSkillTargetType : std::uint8_t {
    // The order of the pairs is not uniform: blood and distance list Min before Max, while attack
    // lists MaxAttackEnemy (4) before MinAttackEnemy (5). An odd or even value therefore does not
    // tell the direction.
    MinBloodEnemy = 0, MaxBloodEnemy = 1, MinDistanceEnemy = 2, MaxDistanceEnemy = 3,
    MaxAttackEnemy = 4, MinAttackEnemy = 5, Self = 6, MaxLoseBloodValueTeammate = 7,
    MaxLoseBloodRateTeammate = 8,
};
// area around the target
enum class enSkillRangeType : std::uint8_t {
    // Even values name teammates and odd values name enemies, for example AxisXTeammate is 2 and
    // AxisXEnemy is 3. A new shape should be added as such a pair if that pattern is to survive.
    TargetCircularTeammate = 0, TargetCircularEnemy = 1, AxisXTeammate = 2, AxisXEnemy = 3,
    AxisYTeammate = 4, AxisYEnemy = 5,
};
// base quantity a skill value multiplies
enum class enSkillValueGetType : std::uint8_t {
    // Zero is a declared member here, so a zero-initialised variable passes IsEnumMember and is
    // named "NULL", unlike an undeclared value, whose name is empty. The Self and Target groups
    // share one order, three apart (SelfAttack 1, TargetAttack 4), but the teammate group starts
    // with LoseBlood, so that offset must not be extended to it.
    NULL_ = 0, SelfAttack = 1, SelfMaxBlood = 2, SelfLoseBlood = 3, TargetAttack = 4,
    TargetMaxBlood = 5, TargetLoseBlood = 6, AllLiveTeammateLoseBlood = 7,
    AllBattleTeammateLoseBlood = 8, AllLiveTeammateAttack = 9, AllBattleTeammateAttack = 10,
    AllLiveTeammateMaxBlood = 11, AllBattleTeammateMaxBlood = 12,
};
// timed effect carried by a unit
enum class enBuffType : std::uint8_t {
    // Values 1 to 7 stand one above their counterparts in enEquipmentEntryType and
    // enTalentGainType: CriticalProb is 3 here and 2 in both of those. Damage and Cure are 14 and
    // 15 here but 0 and 1 in enSkillResultType, so equal names never justify a cast between these
    // enums.
    NULL_ = 0, Attack = 1, MaxBlood = 2, CriticalProb = 3, CriticalDamage = 4, AttackSpeed = 5,
    MoveSpeed = 6, AttackDistance = 7, MulTarget = 8, Stun = 9, DecreasesDamage = 10, Revive = 11,
    Invincible = 12, Restore = 13, Damage = 14, Cure = 15,
};
// the six equipment slots of a hero
enum class enEquipmentPosition : std::uint8_t {
    Weapon = 0, Helmet = 1, Armour = 2, Ring = 3, Pendant = 4, Wrist = 5,
};
// attribute that a random equipment entry raises
enum class enEquipmentEntryType : std::uint8_t {
    // Values 0 to 6 agree in name and number with enTalentGainType, but 7 is AttackRestoreBlood
    // here and SelfDebuff there. Code that converts by number is correct only for the first seven.
    Attack = 0, Blood = 1, CriticalProb = 2, CriticalDamage = 3, AttackSpeed = 4, MoveSpeed = 5,
    AttackDistance = 6, AttackRestoreBlood = 7,
};
// row index into the gold-price table; the EquipmentResetEntryLockN rows price a wash with N locked entries
enum class enGoldConsumeType : std::uint8_t {
    // The wash rows are consecutive, so the row for N locked entries is EquipmentResetEntryLock0
    // plus N: three locks give 6 + 3 = 9, which is EquipmentResetEntryLock3. N must stay within 0
    // to 7, since 8 locks would give 14, which is not declared. Inserting a member among these
    // rows would break the arithmetic.
    HeroUpgrade = 0, HeroStar = 1, HeroResetZhanJi = 2, EquipmentUpgrade = 3, EquipmentStar = 4,
    EquipmentQuliaty = 5, EquipmentResetEntryLock0 = 6, EquipmentResetEntryLock1 = 7,
    EquipmentResetEntryLock2 = 8, EquipmentResetEntryLock3 = 9, EquipmentResetEntryLock4 = 10,
    EquipmentResetEntryLock5 = 11, EquipmentResetEntryLock6 = 12, EquipmentResetEntryLock7 = 13,
};
// the four shops
enum class enShopType : std::uint8_t { ResourceShop = 0, EquipmentShop = 1, PropShop = 2, RareShop = 3 };
// how a shop good is paid
enum class enBuyType : std::uint8_t { Gold = 0, ViewAd = 1 };
// kind of task
enum class enTaskType : std::uint8_t { Independent = 0, EveryDay = 1, Successive = 2 };
// what a task counts (CellHeroCount: heroes summoned)
enum class enTaskConditionType : std::uint8_t {
    BattleValue = 0, ViewAdCount = 1, PassLevelCount = 2, CellHeroCount = 3, UpgradeHeroLevelCount = 4,
    UpgradeHeroStarCount = 5, UpgradeEquipmentLevelCount = 6, UpgradeEquipmentStarCount = 7,
    PlayerLevel = 8, PassLevelId = 9,
};
// progress of a task (Claim: reward taken)
enum class enTaskStatus : std::uint8_t { NotReach = 0, Reach = 1, Claim = 2 };
// ordinary or ad-doubled task reward
enum class enTaskRewardType : std::uint8_t { OrdinaryReward = 0, AdReward = 1 };
// the five kinds of dungeon
enum class enDungeonsType : std::uint8_t {
    EquipmentDungeons = 0, HeroDungeons = 1, GoldDungeons = 2, ResourceDungeons = 3, TalentDungeons = 4,
};
// which heroes a talent applies to
enum class enTalentType : std::uint8_t {
    // Melee and Long are 6 and 7 here but 0 and 1 in enBattleUnitType, so a unit's attack style
    // cannot be cast to a talent type.
    MeleeDamage = 0, MeleeDefense = 1, LongDamage = 2, LongDefense = 3, Control = 4, Cure = 5,
    Melee = 6, Long = 7,
};
// what a talent raises
enum class enTalentGainType : std::uint8_t {
    // From 7 on, the members form two blocks of three in the same order, Debuff, Buff, Cure, first
    // for Self and then for Enemy. The matching enemy member is therefore three higher: SelfBuff
    // is 8 and EnemyBuff is 11.
    Attack = 0, Blood = 1, CriticalProb = 2, CriticalDamage = 3, AttackSpeed = 4, MoveSpeed = 5,
    AttackDistance = 6, SelfDebuff = 7, SelfBuff = 8, SelfCure = 9, EnemyDebuff = 10, EnemyBuff = 11,
    EnemyCure = 12,
};
// how a tower skin is unlocked
enum class enTowerUnlockType : std::uint8_t { Gold = 0, Ad = 1 };
// tutorial steps in order; the saved guide progress is one of these values
enum class enGuide : std::uint8_t {
    // Because progress is saved as a number, inserting a step in the middle and renumbering the
    // rest would make existing saves resume at a different step. End (33) is a declared member
    // too, so it appears in EnumMembers and counts towards EnumCount, which is 34.
    NULL_ = 0, StartGuideString = 1, ClickCallHeroButton = 2, ClickCallOneButton = 3,
    ClickCloseCallResultButton = 4, ClickCloseCallPanelButton = 5, GameLevelString = 6,
    ClickAncientBattleButton = 7, ClickGameLevelButton = 8, ClickStartLevelButton = 9,
    ClickYjszButton = 10, ClickStartBattleButton = 11, ClickCloseLevelPanelButton = 12, TaskString = 13,
    ClickTaskButton = 14, ClickOneTask = 15, StoreString = 16, ClickStoreButton = 17,
    ClickEquipmentButton = 18, ClickEquipment = 19, ClickBuyEquipmentButton = 20,
    ClickCloseStoreButton = 21, EquipmentString = 22, ClickPlayerHeroButton = 23, ClickHero = 24,
    ClickWeaponPosition = 25, ClickWeapon = 26, ClickEquipWeapon = 27, PlayerHeroString = 28,
    ClickClosePlayerHeroDetailPanelButton = 29, ClickClosePlayerHeroPanelButton = 30,
    StrategyString = 31, ClickStrategyButton = 32, End = 33,
};
// kind of tutorial step
enum class enGuideType : std::uint8_t { Click = 0, Illustrate = 1, Drag = 2, Slide = 3 };
// kind of ad
enum class enAdType : std::uint8_t { Banner = 0, Interstitial = 1, Rewarded = 2 };
// distribution channel of the build
enum class enChannelId : std::uint8_t {
    // An identifier cannot begin with a digit, hence the leading A in A4399; the name text in the
    // table keeps that letter, so a lookup by name needs "A4399".
    AppStore = 0, AppStoreIo = 1, TapTap = 2, TapTapIo = 3, A4399 = 4, QQ = 5, HaoYouKuaiBao = 6,
    GooglePlay = 7, Steam = 8,
};
// analytics event kinds
enum class enGameTongJiType : std::uint8_t { Idfa = 0, Pay = 1, DiaoChaWenJuan = 2 };
// ad network in use
enum class enSDKType : std::uint8_t { Admob = 0, CSJ = 1, GroMore = 2 };
// every sound; the resource is "Audio/Sounds/" + member name (SoundController uses this type)
enum class enSoundType : std::uint8_t {
    // For the Cj members the value is the number in the name plus 5: Cj001 is 6 and Cj018 is 23.
    // Since the name text becomes part of a resource path, renaming a member means renaming its
    // resource as well, with the same letter case.
    Jn_buff = 0, Jn_shj = 1, Jn_zl = 2, Ptgj = 3, Yy001 = 4, Yy002 = 5, Cj001 = 6, Cj002 = 7, Cj003 = 8,
    Cj004 = 9, Cj005 = 10, Cj006 = 11, Cj007 = 12, Cj008 = 13, Cj009 = 14, Cj010 = 15, Cj011 = 16,
    Cj012 = 17, Cj013 = 18, Cj014 = 19, Cj015 = 20, Cj016 = 21, Cj017 = 22, Cj018 = 23,
};
// kind of request sent to the game server
enum class enRequestType : std::uint8_t { UploadPlayerData = 0, GetRankingData = 1, ChangeNickname = 2 };
// kind of special answer from the game server
enum class enResponseType : std::uint8_t { NeedUpdateVersion = 0 };

// Specialisations follow one pattern: a typeName and a members table with a row per enumerator, in
// ascending value order. To add an enumerator, add its row in the same change; without it the
// value still compiles but every lookup treats it as undeclared.
template <>
struct EnumTraits<enBattleType> {
    // The lookup functions below do not read this text. It is a plain literal, so renaming the
    // enum does not update it.
    static constexpr std::string_view typeName = "enBattleType";
    // The array size is deduced from the rows, so EnumCount and EnumMembers follow any added row
    // by themselves. A static constexpr data member is implicitly inline, which lets several
    // source files include this header without duplicate definitions. Row order is what
    // EnumMembers exposes to its callers.
    static constexpr EnumMember<enBattleType> members[] = {
        {enBattleType::GameLevel, "GameLevel", "关卡挑战"},
        {enBattleType::Dungeons, "Dungeons", "副本挑战"},
    };
};
template <>
struct EnumTraits<enBattleUnitType> {
    static constexpr std::string_view typeName = "enBattleUnitType";
    // An empty third field does not give an empty description: EnumDescription falls back to the
    // name, so Long is described as "Long".
    static constexpr EnumMember<enBattleUnitType> members[] = {
        {enBattleUnitType::Melee, "Melee", ""},
        {enBattleUnitType::Long, "Long", ""},
    };
};
template <>
struct EnumTraits<enBattleUnitFeature> {
    static constexpr std::string_view typeName = "enBattleUnitFeature";
    static constexpr EnumMember<enBattleUnitFeature> members[] = {
        {enBattleUnitFeature::Defense, "Defense", ""},
        {enBattleUnitFeature::Output, "Output", ""},
        {enBattleUnitFeature::Cure, "Cure", ""},
        {enBattleUnitFeature::OutputDefense, "OutputDefense", ""},
    };
};
template <>
struct EnumTraits<enBattleTextType> {
    static constexpr std::string_view typeName = "enBattleTextType";
    static constexpr EnumMember<enBattleTextType> members[] = {
        {enBattleTextType::Damage, "Damage", ""},
        {enBattleTextType::CriticalDamage, "CriticalDamage", ""},
        {enBattleTextType::Cure, "Cure", ""},
    };
};
template <>
struct EnumTraits<enEnemyType> {
    static constexpr std::string_view typeName = "enEnemyType";
    static constexpr EnumMember<enEnemyType> members[] = {
        {enEnemyType::Ordinary, "Ordinary", ""},
        {enEnemyType::Boss, "Boss", ""},
    };
};
template <>
struct EnumTraits<enItemType> {
    static constexpr std::string_view typeName = "enItemType";
    // Names serve as keys and must be unique within a table, while descriptions are display text
    // only and no function searches by them. They need not match other enums either:
    // UpgradeHeroStar is described differently here and in enPropUseType.
    static constexpr EnumMember<enItemType> members[] = {
        {enItemType::Item, "Item", "物品"},
        {enItemType::Equipment, "Equipment", "装备"},
        {enItemType::Gold, "Gold", "金币"},
        {enItemType::ExpPotion, "ExpPotion", "英雄升级"},
        {enItemType::UpgradeHeroStar, "UpgradeHeroStar", "英雄升星石"},
        {enItemType::WashingSkill, "WashingSkill", "战神洗练技能"},
        {enItemType::LockingSkill, "LockingSkill", "战神锁定技能"},
        {enItemType::Hero, "Hero", "战神"},
        {enItemType::HeroFragments, "HeroFragments", "战神碎片"},
        {enItemType::CopySpecifiedScroll, "CopySpecifiedScroll", "副本指定卷轴"},
        {enItemType::TalentPoints, "TalentPoints", "天赋点"},
        {enItemType::HeroGainSkills, "HeroGainSkills", "战神获得战技"},
        {enItemType::NewEquipmentEntryPosition, "NewEquipmentEntryPosition", "装备打孔矿石"},
        {enItemType::EquipmentWashing, "EquipmentWashing", "装备洗练"},
        {enItemType::LockEquipmentEntry, "LockEquipmentEntry", "装备词条锁定"},
        {enItemType::UpgradeEquipmentStar, "UpgradeEquipmentStar", "装备升星石"},
        {enItemType::UpgradeEquipmentLevel, "UpgradeEquipmentLevel", "装备强化石"},
        {enItemType::HeroDungeonAssignment, "HeroDungeonAssignment", "战神副本指定"},
        {enItemType::EquipmentEssence, "EquipmentEssence", "装备精华"},
    };
};
template <>
struct EnumTraits<enItemQuality> {
    static constexpr std::string_view typeName = "enItemQuality";
    // The rows run from lowest to highest rarity, so a caller walking EnumMembers meets N first
    // and LG last. With no descriptions given, the short names are also the display text.
    static constexpr EnumMember<enItemQuality> members[] = {
        {enItemQuality::N, "N", ""},
        {enItemQuality::R, "R", ""},
        {enItemQuality::SR, "SR", ""},
        {enItemQuality::SSR, "SSR", ""},
        {enItemQuality::SP, "SP", ""},
        {enItemQuality::LG, "LG", ""},
    };
};
template <>
struct EnumTraits<enPropUseType> {
    static constexpr std::string_view typeName = "enPropUseType";
    // The first row holds value 1, so a row's index is always one less than its value: ExpPotion
    // sits at index 0 and SpecifyHeroInstance (11) at index 10. Indexing this table with EnumValue
    // would pick the wrong row and run past the end for the last member.
    static constexpr EnumMember<enPropUseType> members[] = {
        {enPropUseType::ExpPotion, "ExpPotion", "英雄升级"},
        {enPropUseType::UpgradeHeroStar, "UpgradeHeroStar", "英雄升星"},
        {enPropUseType::WashingSkill, "WashingSkill", "洗练技能"},
        {enPropUseType::LockingSkill, "LockingSkill", "锁定技能"},
        {enPropUseType::HeroGainSkills, "HeroGainSkills", "获得战技"},
        {enPropUseType::UpgradeEquipmentLevel, "UpgradeEquipmentLevel", "装备强化"},
        {enPropUseType::UpgradeEquipmentStar, "UpgradeEquipmentStar", "装备升星"},
        {enPropUseType::NewEquipmentEntry, "NewEquipmentEntry", "新增精炼属性"},
        {enPropUseType::EquipmentWashing, "EquipmentWashing", "装备洗练"},
        {enPropUseType::LockEquipmentEntry, "LockEquipmentEntry", "装备词条锁定"},
        {enPropUseType::SpecifyHeroInstance, "SpecifyHeroInstance", "指定战神副本"},
    };
};
template <>
struct EnumTraits<enSkillType> {
    static constexpr std::string_view typeName = "enSkillType";
    // Name and description are different texts here: EnumName gives the Latin spelling used for
    // keys, EnumDescription the Chinese text meant for display. Passing the displayed text to
    // EnumFromName finds nothing.
    static constexpr EnumMember<enSkillType> members[] = {
        {enSkillType::WuShenJi, "WuShenJi", "战神技"},
        {enSkillType::ZhanJi, "ZhanJi", "战技"},
    };
};
template <>
struct EnumTraits<enSkillResultType> {
    static constexpr std::string_view typeName = "enSkillResultType";
    static constexpr EnumMember<enSkillResultType> members[] = {
        {enSkillResultType::Damage, "Damage", "伤害技"},
        {enSkillResultType::Cure, "Cure", "治疗技"},
        {enSkillResultType::Buff, "Buff", "Buff技"},
    };
};
template <>
struct EnumTraits<enSkillTargetType> {
    static constexpr std::string_view typeName = "enSkillTargetType";
    static constexpr EnumMember<enSkillTargetType> members[] = {
        {enSkillTargetType::MinBloodEnemy, "MinBloodEnemy", ""},
        {enSkillTargetType::MaxBloodEnemy, "MaxBloodEnemy", ""},
        {enSkillTargetType::MinDistanceEnemy, "MinDistanceEnemy", ""},
        {enSkillTargetType::MaxDistanceEnemy, "MaxDistanceEnemy", ""},
        {enSkillTargetType::MaxAttackEnemy, "MaxAttackEnemy", ""},
        {enSkillTargetType::MinAttackEnemy, "MinAttackEnemy", ""},
        {enSkillTargetType::Self, "Self", ""},
        {enSkillTargetType::MaxLoseBloodValueTeammate, "MaxLoseBloodValueTeammate", ""},
        {enSkillTargetType::MaxLoseBloodRateTeammate, "MaxLoseBloodRateTeammate", ""},
    };
};
template <>
struct EnumTraits<enSkillRangeType> {
    static constexpr std::string_view typeName = "enSkillRangeType";
    static constexpr EnumMember<enSkillRangeType> members[] = {
        {enSkillRangeType::TargetCircularTeammate, "TargetCircularTeammate", ""},
        {enSkillRangeType::TargetCircularEnemy, "TargetCircularEnemy", ""},
        {enSkillRangeType::AxisXTeammate, "AxisXTeammate", ""},
        {enSkillRangeType::AxisXEnemy, "AxisXEnemy", ""},
        {enSkillRangeType::AxisYTeammate, "AxisYTeammate", ""},
        {enSkillRangeType::AxisYEnemy, "AxisYEnemy", ""},
    };
};
template <>
struct EnumTraits<enSkillValueGetType> {
    static constexpr std::string_view typeName = "enSkillValueGetType";
    // The first row drops the underscore: EnumFromName finds NULL_ from "NULL", while "NULL_"
    // yields nullopt. Writing the enumerator's spelling into the text would change every key built
    // from it.
    static constexpr EnumMember<enSkillValueGetType> members[] = {
        {enSkillValueGetType::NULL_, "NULL", ""},
        {enSkillValueGetType::SelfAttack, "SelfAttack", ""},
        {enSkillValueGetType::SelfMaxBlood, "SelfMaxBlood", ""},
        {enSkillValueGetType::SelfLoseBlood, "SelfLoseBlood", ""},
        {enSkillValueGetType::TargetAttack, "TargetAttack", ""},
        {enSkillValueGetType::TargetMaxBlood, "TargetMaxBlood", ""},
        {enSkillValueGetType::TargetLoseBlood, "TargetLoseBlood", ""},
        {enSkillValueGetType::AllLiveTeammateLoseBlood, "AllLiveTeammateLoseBlood", ""},
        {enSkillValueGetType::AllBattleTeammateLoseBlood, "AllBattleTeammateLoseBlood", ""},
        {enSkillValueGetType::AllLiveTeammateAttack, "AllLiveTeammateAttack", ""},
        {enSkillValueGetType::AllBattleTeammateAttack, "AllBattleTeammateAttack", ""},
        {enSkillValueGetType::AllLiveTeammateMaxBlood, "AllLiveTeammateMaxBlood", ""},
        {enSkillValueGetType::AllBattleTeammateMaxBlood, "AllBattleTeammateMaxBlood", ""},
    };
};
template <>
struct EnumTraits<enBuffType> {
    static constexpr std::string_view typeName = "enBuffType";
    // As in enSkillValueGetType, the row for NULL_ carries the text "NULL". The same text exists
    // in enGuide too, so a name identifies a member only together with its enum type.
    static constexpr EnumMember<enBuffType> members[] = {
        {enBuffType::NULL_, "NULL", ""},
        {enBuffType::Attack, "Attack", ""},
        {enBuffType::MaxBlood, "MaxBlood", ""},
        {enBuffType::CriticalProb, "CriticalProb", ""},
        {enBuffType::CriticalDamage, "CriticalDamage", ""},
        {enBuffType::AttackSpeed, "AttackSpeed", ""},
        {enBuffType::MoveSpeed, "MoveSpeed", ""},
        {enBuffType::AttackDistance, "AttackDistance", ""},
        {enBuffType::MulTarget, "MulTarget", ""},
        {enBuffType::Stun, "Stun", ""},
        {enBuffType::DecreasesDamage, "DecreasesDamage", ""},
        {enBuffType::Revive, "Revive", ""},
        {enBuffType::Invincible, "Invincible", ""},
        {enBuffType::Restore, "Restore", ""},
        {enBuffType::Damage, "Damage", ""},
        {enBuffType::Cure, "Cure", ""},
    };
};
template <>
struct EnumTraits<enEquipmentPosition> {
    static constexpr std::string_view typeName = "enEquipmentPosition";
    static constexpr EnumMember<enEquipmentPosition> members[] = {
        {enEquipmentPosition::Weapon, "Weapon", "武器"},
        {enEquipmentPosition::Helmet, "Helmet", "头盔"},
        {enEquipmentPosition::Armour, "Armour", "盔甲"},
        {enEquipmentPosition::Ring, "Ring", "戒指"},
        {enEquipmentPosition::Pendant, "Pendant", "吊坠"},
        {enEquipmentPosition::Wrist, "Wrist", "护腕"},
    };
};
template <>
struct EnumTraits<enEquipmentEntryType> {
    static constexpr std::string_view typeName = "enEquipmentEntryType";
    // Each description ends in the word for an entry, unlike the matching texts in
    // enTalentGainType, so the two tables cannot share display strings although their first seven
    // names agree.
    static constexpr EnumMember<enEquipmentEntryType> members[] = {
        {enEquipmentEntryType::Attack, "Attack", "攻击力词条"},
        {enEquipmentEntryType::Blood, "Blood", "血量词条"},
        {enEquipmentEntryType::CriticalProb, "CriticalProb", "暴击率词条"},
        {enEquipmentEntryType::CriticalDamage, "CriticalDamage", "暴击伤害词条"},
        {enEquipmentEntryType::AttackSpeed, "AttackSpeed", "攻击速度词条"},
        {enEquipmentEntryType::MoveSpeed, "MoveSpeed", "移动速度词条"},
        {enEquipmentEntryType::AttackDistance, "AttackDistance", "攻击距离词条"},
        {enEquipmentEntryType::AttackRestoreBlood, "AttackRestoreBlood", "攻击吸血词条"},
    };
};
template <>
struct EnumTraits<enGoldConsumeType> {
    static constexpr std::string_view typeName = "enGoldConsumeType";
    // The texts repeat the enumerators letter for letter, including EquipmentQuliaty. Changing a
    // spelling on one side only would separate the identifier from the key that EnumFromName
    // accepts.
    static constexpr EnumMember<enGoldConsumeType> members[] = {
        {enGoldConsumeType::HeroUpgrade, "HeroUpgrade", ""},
        {enGoldConsumeType::HeroStar, "HeroStar", ""},
        {enGoldConsumeType::HeroResetZhanJi, "HeroResetZhanJi", ""},
        {enGoldConsumeType::EquipmentUpgrade, "EquipmentUpgrade", ""},
        {enGoldConsumeType::EquipmentStar, "EquipmentStar", ""},
        {enGoldConsumeType::EquipmentQuliaty, "EquipmentQuliaty", ""},
        {enGoldConsumeType::EquipmentResetEntryLock0, "EquipmentResetEntryLock0", ""},
        {enGoldConsumeType::EquipmentResetEntryLock1, "EquipmentResetEntryLock1", ""},
        {enGoldConsumeType::EquipmentResetEntryLock2, "EquipmentResetEntryLock2", ""},
        {enGoldConsumeType::EquipmentResetEntryLock3, "EquipmentResetEntryLock3", ""},
        {enGoldConsumeType::EquipmentResetEntryLock4, "EquipmentResetEntryLock4", ""},
        {enGoldConsumeType::EquipmentResetEntryLock5, "EquipmentResetEntryLock5", ""},
        {enGoldConsumeType::EquipmentResetEntryLock6, "EquipmentResetEntryLock6", ""},
        {enGoldConsumeType::EquipmentResetEntryLock7, "EquipmentResetEntryLock7", ""},
    };
};
template <>
struct EnumTraits<enShopType> {
    static constexpr std::string_view typeName = "enShopType";
    static constexpr EnumMember<enShopType> members[] = {
        {enShopType::ResourceShop, "ResourceShop", ""},
        {enShopType::EquipmentShop, "EquipmentShop", ""},
        {enShopType::PropShop, "PropShop", ""},
        {enShopType::RareShop, "RareShop", ""},
    };
};
template <>
struct EnumTraits<enBuyType> {
    static constexpr std::string_view typeName = "enBuyType";
    static constexpr EnumMember<enBuyType> members[] = {
        {enBuyType::Gold, "Gold", ""},
        {enBuyType::ViewAd, "ViewAd", ""},
    };
};
template <>
struct EnumTraits<enTaskType> {
    static constexpr std::string_view typeName = "enTaskType";
    static constexpr EnumMember<enTaskType> members[] = {
        {enTaskType::Independent, "Independent", ""},
        {enTaskType::EveryDay, "EveryDay", ""},
        {enTaskType::Successive, "Successive", ""},
    };
};
template <>
struct EnumTraits<enTaskConditionType> {
    static constexpr std::string_view typeName = "enTaskConditionType";
    // PassLevelCount and PassLevelId differ only at the end of their names, and lookups need the
    // whole text; a prefix such as "PassLevel" matches neither.
    static constexpr EnumMember<enTaskConditionType> members[] = {
        {enTaskConditionType::BattleValue, "BattleValue", ""},
        {enTaskConditionType::ViewAdCount, "ViewAdCount", ""},
        {enTaskConditionType::PassLevelCount, "PassLevelCount", ""},
        {enTaskConditionType::CellHeroCount, "CellHeroCount", ""},
        {enTaskConditionType::UpgradeHeroLevelCount, "UpgradeHeroLevelCount", ""},
        {enTaskConditionType::UpgradeHeroStarCount, "UpgradeHeroStarCount", ""},
        {enTaskConditionType::UpgradeEquipmentLevelCount, "UpgradeEquipmentLevelCount", ""},
        {enTaskConditionType::UpgradeEquipmentStarCount, "UpgradeEquipmentStarCount", ""},
        {enTaskConditionType::PlayerLevel, "PlayerLevel", ""},
        {enTaskConditionType::PassLevelId, "PassLevelId", ""},
    };
};
template <>
struct EnumTraits<enTaskStatus> {
    static constexpr std::string_view typeName = "enTaskStatus";
    static constexpr EnumMember<enTaskStatus> members[] = {
        {enTaskStatus::NotReach, "NotReach", ""},
        {enTaskStatus::Reach, "Reach", ""},
        {enTaskStatus::Claim, "Claim", ""},
    };
};
template <>
struct EnumTraits<enTaskRewardType> {
    static constexpr std::string_view typeName = "enTaskRewardType";
    static constexpr EnumMember<enTaskRewardType> members[] = {
        {enTaskRewardType::OrdinaryReward, "OrdinaryReward", ""},
        {enTaskRewardType::AdReward, "AdReward", ""},
    };
};
template <>
struct EnumTraits<enDungeonsType> {
    static constexpr std::string_view typeName = "enDungeonsType";
    static constexpr EnumMember<enDungeonsType> members[] = {
        {enDungeonsType::EquipmentDungeons, "EquipmentDungeons", "装备副本"},
        {enDungeonsType::HeroDungeons, "HeroDungeons", "战神副本"},
        {enDungeonsType::GoldDungeons, "GoldDungeons", "金币副本"},
        {enDungeonsType::ResourceDungeons, "ResourceDungeons", "资源副本"},
        {enDungeonsType::TalentDungeons, "TalentDungeons", "天赋副本"},
    };
};
template <>
struct EnumTraits<enTalentType> {
    static constexpr std::string_view typeName = "enTalentType";
    static constexpr EnumMember<enTalentType> members[] = {
        {enTalentType::MeleeDamage, "MeleeDamage", ""},
        {enTalentType::MeleeDefense, "MeleeDefense", ""},
        {enTalentType::LongDamage, "LongDamage", ""},
        {enTalentType::LongDefense, "LongDefense", ""},
        {enTalentType::Control, "Control", ""},
        {enTalentType::Cure, "Cure", ""},
        {enTalentType::Melee, "Melee", ""},
        {enTalentType::Long, "Long", ""},
    };
};
template <>
struct EnumTraits<enTalentGainType> {
    static constexpr std::string_view typeName = "enTalentGainType";
    // The Self rows from 7 to 9 are worded as a bonus and the Enemy rows from 10 to 12 as a
    // reduction, so the sign of the effect is conveyed by the text, not by this table's data.
    static constexpr EnumMember<enTalentGainType> members[] = {
        {enTalentGainType::Attack, "Attack", "攻击力"},
        {enTalentGainType::Blood, "Blood", "生命力"},
        {enTalentGainType::CriticalProb, "CriticalProb", "暴击率"},
        {enTalentGainType::CriticalDamage, "CriticalDamage", "暴击伤害"},
        {enTalentGainType::AttackSpeed, "AttackSpeed", "攻击速度"},
        {enTalentGainType::MoveSpeed, "MoveSpeed", "移动速度"},
        {enTalentGainType::AttackDistance, "AttackDistance", "攻击距离"},
        {enTalentGainType::SelfDebuff, "SelfDebuff", "己方debuff加成"},
        {enTalentGainType::SelfBuff, "SelfBuff", "己方buff加成"},
        {enTalentGainType::SelfCure, "SelfCure", "己方治疗加成"},
        {enTalentGainType::EnemyDebuff, "EnemyDebuff", "敌方debuff减成"},
        {enTalentGainType::EnemyBuff, "EnemyBuff", "敌方buff减成"},
        {enTalentGainType::EnemyCure, "EnemyCure", "敌方治疗减成"},
    };
};
template <>
struct EnumTraits<enTowerUnlockType> {
    static constexpr std::string_view typeName = "enTowerUnlockType";
    static constexpr EnumMember<enTowerUnlockType> members[] = {
        {enTowerUnlockType::Gold, "Gold", ""},
        {enTowerUnlockType::Ad, "Ad", ""},
    };
};
template <>
struct EnumTraits<enGuide> {
    static constexpr std::string_view typeName = "enGuide";
    // The rows keep the order of the steps, so walking EnumMembers visits the tutorial in
    // sequence, with NULL first and End last. Here index and value coincide: index 13 holds
    // TaskString, whose value is 13.
    static constexpr EnumMember<enGuide> members[] = {
        {enGuide::NULL_, "NULL", ""},
        {enGuide::StartGuideString, "StartGuideString", ""},
        {enGuide::ClickCallHeroButton, "ClickCallHeroButton", ""},
        {enGuide::ClickCallOneButton, "ClickCallOneButton", ""},
        {enGuide::ClickCloseCallResultButton, "ClickCloseCallResultButton", ""},
        {enGuide::ClickCloseCallPanelButton, "ClickCloseCallPanelButton", ""},
        {enGuide::GameLevelString, "GameLevelString", ""},
        {enGuide::ClickAncientBattleButton, "ClickAncientBattleButton", ""},
        {enGuide::ClickGameLevelButton, "ClickGameLevelButton", ""},
        {enGuide::ClickStartLevelButton, "ClickStartLevelButton", ""},
        {enGuide::ClickYjszButton, "ClickYjszButton", ""},
        {enGuide::ClickStartBattleButton, "ClickStartBattleButton", ""},
        {enGuide::ClickCloseLevelPanelButton, "ClickCloseLevelPanelButton", ""},
        {enGuide::TaskString, "TaskString", ""},
        {enGuide::ClickTaskButton, "ClickTaskButton", ""},
        {enGuide::ClickOneTask, "ClickOneTask", ""},
        {enGuide::StoreString, "StoreString", ""},
        {enGuide::ClickStoreButton, "ClickStoreButton", ""},
        {enGuide::ClickEquipmentButton, "ClickEquipmentButton", ""},
        {enGuide::ClickEquipment, "ClickEquipment", ""},
        {enGuide::ClickBuyEquipmentButton, "ClickBuyEquipmentButton", ""},
        {enGuide::ClickCloseStoreButton, "ClickCloseStoreButton", ""},
        {enGuide::EquipmentString, "EquipmentString", ""},
        {enGuide::ClickPlayerHeroButton, "ClickPlayerHeroButton", ""},
        {enGuide::ClickHero, "ClickHero", ""},
        {enGuide::ClickWeaponPosition, "ClickWeaponPosition", ""},
        {enGuide::ClickWeapon, "ClickWeapon", ""},
        {enGuide::ClickEquipWeapon, "ClickEquipWeapon", ""},
        {enGuide::PlayerHeroString, "PlayerHeroString", ""},
        {enGuide::ClickClosePlayerHeroDetailPanelButton, "ClickClosePlayerHeroDetailPanelButton", ""},
        {enGuide::ClickClosePlayerHeroPanelButton, "ClickClosePlayerHeroPanelButton", ""},
        {enGuide::StrategyString, "StrategyString", ""},
        {enGuide::ClickStrategyButton, "ClickStrategyButton", ""},
        {enGuide::End, "End", ""},
    };
};
template <>
struct EnumTraits<enGuideType> {
    static constexpr std::string_view typeName = "enGuideType";
    static constexpr EnumMember<enGuideType> members[] = {
        {enGuideType::Click, "Click", ""},
        {enGuideType::Illustrate, "Illustrate", ""},
        {enGuideType::Drag, "Drag", ""},
        {enGuideType::Slide, "Slide", ""},
    };
};
template <>
struct EnumTraits<enAdType> {
    static constexpr std::string_view typeName = "enAdType";
    static constexpr EnumMember<enAdType> members[] = {
        {enAdType::Banner, "Banner", ""},
        {enAdType::Interstitial, "Interstitial", ""},
        {enAdType::Rewarded, "Rewarded", ""},
    };
};
template <>
struct EnumTraits<enChannelId> {
    static constexpr std::string_view typeName = "enChannelId";
    static constexpr EnumMember<enChannelId> members[] = {
        {enChannelId::AppStore, "AppStore", ""},
        {enChannelId::AppStoreIo, "AppStoreIo", ""},
        {enChannelId::TapTap, "TapTap", ""},
        {enChannelId::TapTapIo, "TapTapIo", ""},
        {enChannelId::A4399, "A4399", ""},
        {enChannelId::QQ, "QQ", ""},
        {enChannelId::HaoYouKuaiBao, "HaoYouKuaiBao", ""},
        {enChannelId::GooglePlay, "GooglePlay", ""},
        {enChannelId::Steam, "Steam", ""},
    };
};
template <>
struct EnumTraits<enGameTongJiType> {
    static constexpr std::string_view typeName = "enGameTongJiType";
    static constexpr EnumMember<enGameTongJiType> members[] = {
        {enGameTongJiType::Idfa, "Idfa", ""},
        {enGameTongJiType::Pay, "Pay", ""},
        {enGameTongJiType::DiaoChaWenJuan, "DiaoChaWenJuan", ""},
    };
};
template <>
struct EnumTraits<enSDKType> {
    static constexpr std::string_view typeName = "enSDKType";
    static constexpr EnumMember<enSDKType> members[] = {
        {enSDKType::Admob, "Admob", ""},
        {enSDKType::CSJ, "CSJ", ""},
        {enSDKType::GroMore, "GroMore", ""},
    };
};
template <>
struct EnumTraits<enSoundType> {
    static constexpr std::string_view typeName = "enSoundType";
    // These texts have to match the resource names exactly, including the underscore and the
    // capital first letter in Jn_buff, because the name is what the sound path is built from.
    static constexpr EnumMember<enSoundType> members[] = {
        {enSoundType::Jn_buff, "Jn_buff", ""},
        {enSoundType::Jn_shj, "Jn_shj", ""},
        {enSoundType::Jn_zl, "Jn_zl", ""},
        {enSoundType::Ptgj, "Ptgj", ""},
        {enSoundType::Yy001, "Yy001", ""},
        {enSoundType::Yy002, "Yy002", ""},
        {enSoundType::Cj001, "Cj001", ""},
        {enSoundType::Cj002, "Cj002", ""},
        {enSoundType::Cj003, "Cj003", ""},
        {enSoundType::Cj004, "Cj004", ""},
        {enSoundType::Cj005, "Cj005", ""},
        {enSoundType::Cj006, "Cj006", ""},
        {enSoundType::Cj007, "Cj007", ""},
        {enSoundType::Cj008, "Cj008", ""},
        {enSoundType::Cj009, "Cj009", ""},
        {enSoundType::Cj010, "Cj010", ""},
        {enSoundType::Cj011, "Cj011", ""},
        {enSoundType::Cj012, "Cj012", ""},
        {enSoundType::Cj013, "Cj013", ""},
        {enSoundType::Cj014, "Cj014", ""},
        {enSoundType::Cj015, "Cj015", ""},
        {enSoundType::Cj016, "Cj016", ""},
        {enSoundType::Cj017, "Cj017", ""},
        {enSoundType::Cj018, "Cj018", ""},
    };
};
template <>
struct EnumTraits<enRequestType> {
    static constexpr std::string_view typeName = "enRequestType";
    static constexpr EnumMember<enRequestType> members[] = {
        {enRequestType::UploadPlayerData, "UploadPlayerData", ""},
        {enRequestType::GetRankingData, "GetRankingData", ""},
        {enRequestType::ChangeNickname, "ChangeNickname", ""},
    };
};
template <>
struct EnumTraits<enResponseType> {
    static constexpr std::string_view typeName = "enResponseType";
    // A table needs at least one row, because C++ has no zero-length arrays; this is the smallest
    // one, and EnumCount returns 1 for it.
    static constexpr EnumMember<enResponseType> members[] = {
        {enResponseType::NeedUpdateVersion, "NeedUpdateVersion", ""},
    };
};

// Returns a view over the static table, so nothing is copied and the span may be kept for as long
// as the program runs. The elements are const, and iteration gives whole rows with name and
// description, not bare enum values.
template <GameEnum E>
constexpr std::span<const EnumMember<E>> EnumMembers() {
    // The span takes its length from the array type, so callers never supply or maintain a count.
    return std::span<const EnumMember<E>>(EnumTraits<E>::members);
}

// The inverse of EnumFromValue for declared members: enGuide::End gives 33 and
// EnumFromValue<enGuide>(33) gives End back. It does no table lookup, so an undeclared value is
// converted as it stands.
template <GameEnum E>
constexpr int EnumValue(E e) {
    // The result is widened to int because the underlying type is an 8-bit unsigned integer, which
    // C++ streams would print as a character. Every value from 0 to 255 fits, so widening never
    // loses anything.
    return static_cast<int>(static_cast<std::underlying_type_t<E>>(e));
}

// The shared lookup behind EnumName, EnumDescription and IsEnumMember. Callers must test the
// result for null, since a variable of these enum types can legally hold any value from 0 to 255,
// declared or not. The returned pointer refers to the static table and must not be deleted.
template <GameEnum E>
constexpr const EnumMember<E>* FindEnumMember(E e) {
    // The loop variable has to be a reference: its address is returned, and the address of a
    // by-value copy would dangle as soon as the loop step ended. The scan is linear, at most 34
    // rows for enGuide, and if two rows shared a value the earlier one would win.
    for (const auto& m : EnumTraits<E>::members)
        if (m.value == e) return &m;
    // Reached for a value with no row, such as 0 in enPropUseType.
    return nullptr;
}

// Gives the text used as a JSON map key. Check for an empty result before writing a key, because
// every undeclared value yields the same empty view and such keys would collide.
template <GameEnum E>
constexpr std::string_view EnumName(E e) {
    const auto* m = FindEnumMember(e);
    // The null test keeps an undeclared value from being dereferenced. No row has an empty name,
    // so an empty result always means the value is undeclared.
    return m ? m->name : std::string_view{};
}

// Distinguishes three cases: a described member gives its description, a member without one gives
// its name, and an undeclared value gives an empty view. For example enShopType::PropShop gives
// "PropShop", while enItemType::Gold gives its Chinese text.
template <GameEnum E>
constexpr std::string_view EnumDescription(E e) {
    const auto* m = FindEnumMember(e);
    // Has to come before the fallback below, which reads fields through the pointer.
    if (!m) return {};
    return m->description.empty() ? m->name : m->description;
}

// Turns a key back into its member. The result must be tested before use, because a misspelt key
// or one from another enum gives nullopt. E cannot be deduced from the argument, so callers name
// it explicitly.
template <GameEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
    // The comparison is exact and case-sensitive with no trimming: "Gold" matches in enBuyType,
    // but "gold" and "Gold " do not. It compares lengths as well as characters, so the input need
    // not be null-terminated.
    for (const auto& m : EnumTraits<E>::members)
        if (m.name == name) return m.value;
    // An empty name also ends here, since no row has one; the empty text that EnumName returns for
    // an undeclared value therefore never converts back into a member.
    return std::nullopt;
}

// Use this instead of a cast for numbers read from data tables or saves, because a cast would
// accept a number that has no member. It takes a long long, so wide input arrives unshortened.
template <GameEnum E>
constexpr std::optional<E> EnumFromValue(long long value) {
    // Each member is widened for the comparison rather than the input being narrowed to 8 bits.
    // With enBattleType, 256 matches nothing, whereas casting it first would wrap it to 0 and
    // wrongly yield GameLevel. Negative numbers fail to match for the same reason.
    for (const auto& m : EnumTraits<E>::members)
        if (EnumValue(m.value) == value) return m.value;
    return std::nullopt;
}

// Checks a value that is already of the enum type, for instance one produced by a cast. For a raw
// integer use EnumFromValue, since by the time this runs a larger number would already have been
// cut to 8 bits.
template <GameEnum E>
constexpr bool IsEnumMember(E e) {
    return FindEnumMember(e) != nullptr;
}

// Counts table rows, which is not always the highest value plus one. enPropUseType has 11 members
// numbered 1 to 11, so an array indexed by EnumValue needs 12 elements there, while enItemQuality,
// with 6 members from 0 to 5, needs exactly 6.
template <GameEnum E>
constexpr std::size_t EnumCount() {
    // The size comes from the array type, so the result is a compile-time constant that can size
    // an array or stand in a static_assert.
    return std::size(EnumTraits<E>::members);
}
