// The content check: the committed tables of assets/GameDatas, loaded through the game's own loader,
// must hang together (every id they name exists and has the right kind) and must keep the design rules
// of the content (coverage of every kind the rules know, the fixed ids the game relies on, a campaign
// whose enemy power rises chapter by chapter with a bump at each boss). Every failure names the table
// and the row (by its id) it is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/GameDatas.h"

namespace {

// The two constants fix the campaign at 1000 levels. Level n belongs to chapter (n - 1) / 20 + 1,
// and a chapter's last level is the multiple of 20, its boss level.
constexpr int kChapters = 50;
constexpr int kLevelsPerChapter = 20;

template <GameEnum E>
std::string Name(E e) {
    return std::string(EnumName(e));
}

// Every member of E that is missing from `seen`, as "A, B".
template <GameEnum E>
std::string MissingMembers(const std::set<E>& seen) {
    // An empty string means full coverage. The tests compare the result with "" and not with a
    // flag, so a failure prints the names of the missing members by itself.
    std::string out;
    for (const auto& m : EnumMembers<E>())
        if (!seen.count(m.value)) out += (out.empty() ? "" : ", ") + std::string(m.name);
    return out;
}

const HeroData* Hero(int id) { return GameDatas::FindHeroData(id); }
const ItemData* Item(int id) { return GameDatas::FindItemData(id); }

// The order of the table is kept, because the hero dungeons are matched with the heroes by
// position. A Hero item that is not a HeroData gives a null entry, which stays in the list so that
// the coverage test can report it.
std::vector<const HeroData*> HeroesInTableOrder() {
    std::vector<const HeroData*> out;
    for (const auto& [id, item] : GameDatas::gameItemDatas)
        if (item->itemType == enItemType::Hero) out.push_back(dynamic_cast<const HeroData*>(item.get()));
    return out;
}

// The pointers lead into the table itself and keep its order, which the match between dungeons and
// heroes depends on. They hold only while the table is left unchanged.
std::vector<const DungeonsData*> DungeonsOfType(enDungeonsType type) {
    std::vector<const DungeonsData*> out;
    for (const auto& [id, d] : GameDatas::dungenonsDatas)
        if (d.dungeonsType == type) out.push_back(&d);
    return out;
}

// The goods paid with videos outside the rare shop (only the rare shop sells for videos), one line
// each naming the row, the item and the shop.
template <typename Goods>
std::vector<std::string> AdGoodsOutsideTheRareShop(const Goods& goods) {
    std::vector<std::string> out;
    for (const auto& [id, good] : goods) {
        // A row is at fault only when both hold: it is paid with videos and its shop is not the
        // rare one. Gold goods pass in every shop.
        if (good.buyType != enBuyType::ViewAd || good.shopType == enShopType::RareShop) continue;
        // The item may be missing from the item table. The message then carries the id alone, so a
        // bad row is still reported and no null pointer is read.
        const ItemData* item = GameDatas::FindItemData(good.itemId);
        out.push_back("ShopDatas row " + std::to_string(id) + " (item " + std::to_string(good.itemId) +
                      (item != nullptr ? " " + item->itemName : std::string()) + "): sold for videos in the " +
                      std::string(EnumName(good.shopType)) + "; only the rare shop sells for videos");
    }
    return out;
}

// The answer comes from the enemy's own row and not from the class of the entry. The two can
// disagree, for example when a wave names a boss, and the checks below look for exactly that.
bool IsBoss(const BattleEnemyData& e) { return e.GetEnemyData().enemyType == enEnemyType::Boss; }

// The enemy power of one level, computed step by step in single precision like the level screen.
long long LevelPower(const LevelData& level) {
    long long total = 0;
    for (const auto& entry : level.enemyDataList) {
        const EnemyData& e = entry->GetEnemyData();
        // Attack and blood are widened before they are multiplied. An attack of 100000 and a blood
        // of 1000000 make 10^11, far more than an int can hold.
        const long long attack = entry->GetEnemyAttack();
        const long long blood = entry->GetEnemyBlood();
        const bool boss = e.enemyType == enEnemyType::Boss;
        // With 0.5 attacks per second, attack 100 and blood 1000 the start value is 0.5 x 100000 =
        // 50000. A boss gets 0.25 on top of its speed, so the same figures give it 75000.
        float p = (e.attackSpeed + (boss ? 0.25f : 0.0f)) * static_cast<float>(attack * blood);
        // This is the average gain from critical hits: a chance of 0.2 with damage 1.5 gives 0.2 x
        // 0.5 + 1 = 1.1. Move speed and attack distance below add far smaller shares.
        p = p * (e.criticalProb * (e.criticalDamage - 1) + 1);
        p = p * (e.moveSpeed / 10000 + 1);
        p = p * (e.attackDistance / 100000 + 1);
        // The root is cut to a whole number for one unit before it is multiplied by the head
        // count. A value of 50000 gives 223.6 and so 223, and a wave of 24 such units counts 5352
        // and not 5366.
        const int power = static_cast<int>(static_cast<float>(std::sqrt(static_cast<double>(p))));
        // A wave counts every enemy it sends, arrivals times enemies per arrival. An entry that is
        // not a wave stands for a single unit.
        if (const auto* wave = dynamic_cast<const OrdinaryEnemyData*>(entry.get()))
            total += static_cast<long long>(power) * wave->createCount * wave->createEnemyCount;
        else
            total += power;
    }
    return total;
}

// The war-skills a boss may draw from its skill entries (a skill twice when it qualifies twice).
std::vector<int> BossCandidates(const BossEnemyData& boss) {
    std::vector<int> out;
    for (const EnemySkillData& s : boss.skillDataList) {
        // Kind 0 names the skill by its id, which is taken over without a look at the table.
        // CheckBosses then finds an id that does not exist or that belongs to a god-skill.
        if (s.isRandomSkill == 0) {
            out.push_back(s.skillValue);
            continue;
        }
        for (const auto& [id, skill] : GameDatas::skillDatas) {
            // Random choices draw from war-skills only. Kind 1 matches the skill's feature and
            // kind 2 its quality, and any other kind adds nothing, so an entry with an unknown
            // kind cannot fill the candidate list.
            if (skill.skillType != enSkillType::ZhanJi) continue;
            if (s.isRandomSkill == 1 && skill.skillFeature == s.skillValue) out.push_back(id);
            if (s.isRandomSkill == 2 && EnumValue(skill.skillQuality) == s.skillValue) out.push_back(id);
        }
    }
    return out;
}

// Checks the bosses of one level or dungeon; `where` names it in the messages.
void CheckBosses(const std::vector<std::unique_ptr<BattleEnemyData>>& entries, const std::string& where,
                 std::set<int>* kindsUsed) {
    for (const auto& entry : entries) {
        // Entries of another class are skipped, so a list without a boss passes here. Whether a
        // boss has to be present is decided by the caller.
        const auto* boss = dynamic_cast<const BossEnemyData*>(entry.get());
        if (!boss) continue;
        EXPECT_TRUE(IsBoss(*boss)) << where << ": boss entry " << boss->enemyId
                                   << " names an enemy that is not a boss in EnemyDatas";
        EXPECT_GE(boss->createBossTimeNode, 0.0f) << where << ": boss " << boss->enemyId;
        EXPECT_LE(boss->createBossTimeNode, 1.0f) << where << ": boss " << boss->enemyId;
        EXPECT_FALSE(boss->skillDataList.empty())
            << where << ": boss " << boss->enemyId << " has no skill entry (a boss casts one war-skill)";
        for (const EnemySkillData& s : boss->skillDataList) {
            EXPECT_LE(s.isRandomSkill, 2) << where << ": boss " << boss->enemyId << " skill kind";
            // The kinds are gathered over all calls that pass a set, so the campaign test can
            // require each kind to occur somewhere. The dungeon test passes null because it makes
            // no such demand.
            if (kindsUsed) kindsUsed->insert(s.isRandomSkill);
        }
        const std::vector<int> candidates = BossCandidates(*boss);
        EXPECT_FALSE(candidates.empty())
            << where << ": the skill entries of boss " << boss->enemyId << " name no war-skill";
        for (int id : candidates) {
            const SkillData* skill = GameDatas::skillDatas.find(id);
            // This stops at once because the skill is read below. It leaves only this helper, so
            // the calling test goes on with its next level or dungeon.
            ASSERT_NE(skill, nullptr) << where << ": boss " << boss->enemyId << " skill " << id
                                      << " is missing from SkillDatas";
            // Only war-skills cast by themselves; a god-skill waits for the hero's button.
            EXPECT_EQ(skill->skillType, enSkillType::ZhanJi)
                << where << ": boss " << boss->enemyId << " would hold god-skill " << id << " and never cast it";
        }
    }
}

class Content : public ::testing::Test {
protected:
    // The tables are loaded once for the whole suite and shared by its tests. A test that needs
    // different rows has to work on a copy, or the tests after it would check changed content.
    static void SetUpTestSuite() {
        // FK_CONTENT_ASSETS points the check at a draft (a folder holding GameDatas/); by default it
        // checks the committed tables.
        const char* draft = std::getenv("FK_CONTENT_ASSETS");
        // An unset variable and one set to an empty text both fall back to the committed assets.
        // The root has to be set before the load, which reads from it.
        GameDatas::SetAssetsRoot(draft && *draft ? draft : FK_ASSETS_DIR);
        loadError = GameDatas::TryLoadGameDatas();
    }

    // GoogleTest skips a test's body after a fatal failure in SetUp. After a failed load each test
    // therefore reports the table, row and field and does not run on half-filled tables.
    void SetUp() override {
        if (loadError)
            FAIL() << "the game's loader refused the content: " << loadError->table() << " row "
                   << loadError->row() << " field " << loadError->field() << ": " << loadError->problem();
    }

    static std::optional<GameDataError> loadError;
};

std::optional<GameDataError> Content::loadError;

TEST_F(Content, ItemsCoverEveryItemTypeAndTheSpecialIdsExist) {
    std::set<enItemType> types;
    for (const auto& [id, item] : GameDatas::gameItemDatas) types.insert(item->itemType);
    EXPECT_EQ(MissingMembers(types), "") << "GameItemDatas has no item of these types";

    EXPECT_EQ(GameDatas::goldItemId, 63) << "GameItemDatas: the gold item is 63 (the gift pays 100000 of it)";
    EXPECT_NE(Item(GameDatas::talentPointId), nullptr) << "GameItemDatas: no talent point item";
    EXPECT_NE(Item(GameDatas::equipmentEssenceId), nullptr) << "GameItemDatas: no equipment essence item";
    int golds = 0;
    // Each comparison adds 0 or 1, so the sum is the number of gold items. A second one fails the
    // check just as a missing one does.
    for (const auto& [id, item] : GameDatas::gameItemDatas) golds += item->itemType == enItemType::Gold;
    EXPECT_EQ(golds, 1) << "GameItemDatas: exactly one gold item";

    const HeroData* tutorial = Hero(125);
    ASSERT_NE(tutorial, nullptr) << "GameItemDatas/HeroDatas: item 125 (the tutorial's first hero) is not a hero";
    EXPECT_TRUE(GameDatas::heroCallProbDatas.contains(125))
        << "HeroCallProbDatas: the tutorial hero 125 must be in the summon pool";

    // The one-time gift: every id exists and is a kind that makes sense with its count.
    const std::map<int, enItemType> giftKinds = {
        {63, enItemType::Gold},           {126, enItemType::HeroFragments},
        {110, enItemType::HeroDungeonAssignment}, {73, enItemType::ExpPotion},
        {89, enItemType::UpgradeEquipmentLevel},  {71, enItemType::HeroGainSkills},
    };
    // The loop follows the gift list and looks each id up in the map above, so a new gift item
    // also needs its expected kind there. Item 63, for example, has to be of the Gold kind.
    for (const auto& [id, count] : GameDatas::wechatRewards) {
        const ItemData* item = Item(id);
        ASSERT_NE(item, nullptr) << "GameItemDatas: gift item " << id << " (x" << count << ") is missing";
        auto it = giftKinds.find(id);
        ASSERT_NE(it, giftKinds.end()) << "gift item " << id << " has no expected kind";
        EXPECT_EQ(item->itemType, it->second) << "GameItemDatas row " << id << ": gift item of the wrong kind, "
                                              << Name(item->itemType);
    }
    EXPECT_EQ(Item(126)->itemValue, 125.0f) << "GameItemDatas row 126: the gift's fragments belong to hero 125";
}

TEST_F(Content, ItemValuesMeanWhatTheirKindNeeds) {
    // The three sets are filled row by row and judged after the loop, because a demand such as
    // "every quality has a stone" cannot be decided on a single row.
    std::set<float> potionSizes;
    std::set<enItemQuality> starStoneQualities, washStoneQualities;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        const std::string row = "GameItemDatas row " + std::to_string(id) + " (" + item->itemName + "): ";
        EXPECT_FALSE(item->itemName.empty()) << row << "no name";
        EXPECT_FALSE(item->itemDescription.empty()) << row << "no description";
        // One field carries a different meaning for each kind: an amount of experience, a chance
        // between 0 and 1, a number of locks or a hero's id. A new kind that uses the value needs
        // its own case, as the default checks nothing.
        switch (item->itemType) {
            case enItemType::ExpPotion:
                EXPECT_GE(item->itemValue, 1.0f) << row << "an experience potion gives experience";
                potionSizes.insert(item->itemValue);
                break;
            case enItemType::WashingSkill:
            case enItemType::UpgradeEquipmentLevel:
            case enItemType::NewEquipmentEntryPosition:
                EXPECT_GT(item->itemValue, 0.0f) << row << "a success chance above 0";
                EXPECT_LE(item->itemValue, 1.0f) << row << "a success chance of at most 1";
                break;
            case enItemType::LockEquipmentEntry:
                EXPECT_GE(item->itemValue, 1.0f) << row << "stable ore locks at least one entry";
                // The value is stored as a float although it counts locks. A value of 2.5 would
                // pass the lower bound and is caught only by this comparison.
                EXPECT_EQ(item->itemValue, std::trunc(item->itemValue)) << row << "a whole number of locks";
                break;
            case enItemType::UpgradeEquipmentStar: starStoneQualities.insert(item->itemQuality); break;
            case enItemType::EquipmentWashing: washStoneQualities.insert(item->itemQuality); break;
            case enItemType::HeroFragments: {
                // The hero's id is stored in a float field and turned back into an int here, so
                // 125.0 names hero 125.
                const int heroId = static_cast<int>(item->itemValue);
                EXPECT_NE(Hero(heroId), nullptr) << row << "the fragment names hero " << heroId << ", which is not a hero";
                // A failed EXPECT does not leave the test, so the pointer is checked again before
                // its quality is read.
                if (Hero(heroId)) {
                    EXPECT_EQ(Hero(heroId)->itemQuality, item->itemQuality) << row << "quality of its hero";
                }
                break;
            }
            case enItemType::Hero:
            case enItemType::Equipment:
                EXPECT_FALSE(item->isUpgrade) << row << "heroes and equipment are not composed like props";
                break;
            default: break;
        }
    }
    // The set holds each value once, so this asks for three different amounts and not just for
    // three potion rows.
    EXPECT_GE(potionSizes.size(), 3u) << "GameItemDatas: experience potions come in several sizes";
    EXPECT_EQ(MissingMembers(starStoneQualities), "") << "GameItemDatas: no equipment star stone of these qualities";
    EXPECT_EQ(MissingMembers(washStoneQualities), "") << "GameItemDatas: no equipment washing stone of these qualities";
}

TEST_F(Content, ComposablePropsStepUpToTheNextId) {
    int composable = 0;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (!item->isUpgrade) continue;
        ++composable;
        // The next grade is found by its id alone: a composable prop with id 73 turns into 74. The
        // grades of a prop therefore need consecutive ids, and the row after the best grade is
        // reached only if that grade is itself marked as composable.
        const ItemData* next = Item(id + 1);
        ASSERT_NE(next, nullptr) << "GameItemDatas row " << id << ": composable, but item " << id + 1 << " is missing";
        EXPECT_EQ(next->itemType, item->itemType)
            << "GameItemDatas row " << id << ": composes into " << id + 1 << " of another kind";
        EXPECT_GT(EnumValue(next->itemQuality), EnumValue(item->itemQuality))
            << "GameItemDatas row " << id << ": the next grade " << id + 1 << " must be of a better quality";
        // Only these kinds hold a value that can be compared between grades. For others it would
        // mean nothing, as with hero fragments, whose value is the id of a hero.
        if (item->itemType == enItemType::ExpPotion || item->itemType == enItemType::LockEquipmentEntry ||
            item->itemType == enItemType::WashingSkill || item->itemType == enItemType::UpgradeEquipmentLevel ||
            item->itemType == enItemType::NewEquipmentEntryPosition) {
            EXPECT_GT(next->itemValue, item->itemValue) << "GameItemDatas row " << id << ": the next grade is not better";
        }
    }
    EXPECT_GT(composable, 0) << "GameItemDatas: no composable prop";
}

TEST_F(Content, HeroesCoverEveryQualityTypeAndRole) {
    const auto heroes = HeroesInTableOrder();
    EXPECT_GE(heroes.size(), 30u) << "HeroDatas: at least 30 heroes";
    std::set<enItemQuality> qualities;
    std::set<enBattleUnitType> types;
    std::set<enBattleUnitFeature> features;
    std::set<int> godSkills;
    for (const HeroData* h : heroes) {
        // HeroesInTableOrder leaves a null for a Hero item without hero data, so this has to come
        // before the first read of the row.
        ASSERT_NE(h, nullptr) << "GameItemDatas: a Hero item has no HeroDatas row";
        const std::string row = "HeroDatas row " + std::to_string(h->itemId) + " (" + h->itemName + "): ";
        qualities.insert(h->itemQuality);
        types.insert(h->battleUnitItemType);
        features.insert(h->battleUnitItemFeature);
        EXPECT_GT(h->attack(), 0) << row << "attack";
        EXPECT_GT(h->maxBlood(), 0) << row << "blood";
        EXPECT_GT(h->attackGrow(), 0.0f) << row << "attack growth";
        EXPECT_GT(h->bloodGrow(), 0.0f) << row << "blood growth";
        // The attack interval counts in whole seconds; below one second it becomes 0.1 s.
        EXPECT_GE(h->attackSpeed, 1.0f) << row << "attack interval below 1 s";
        EXPECT_GT(h->moveSpeed, 0.0f) << row << "move speed";
        EXPECT_GT(h->attackDistance, 0.0f) << row << "attack distance";
        EXPECT_GE(h->criticalDamage, 1.0f) << row << "critical damage below 1 lowers the battle value";
        const SkillData* skill = GameDatas::skillDatas.find(h->wuShenJiId);
        ASSERT_NE(skill, nullptr) << row << "god-skill " << h->wuShenJiId << " is missing from SkillDatas";
        EXPECT_EQ(skill->skillType, enSkillType::WuShenJi) << row << "skill " << h->wuShenJiId << " is not a god-skill";
        // insert reports false in second when the id is already in the set, so the failure falls
        // on the later of two heroes that share a god-skill.
        EXPECT_TRUE(godSkills.insert(h->wuShenJiId).second) << row << "god-skill shared with another hero";
        // Its fragment: the first fragment item in table order that names it.
        int fragment = -1;
        for (const auto& [id, item] : GameDatas::gameItemDatas)
            if (item->itemType == enItemType::HeroFragments && item->itemValue == static_cast<float>(h->itemId)) {
                fragment = id;
                break;
            }
        EXPECT_NE(fragment, -1) << row << "has no fragment item";
        // Heroes are composed from fragments at a count set per quality, so each quality in use
        // needs a row, or its heroes would have no count to compose them with.
        EXPECT_TRUE(GameDatas::heroComposeDatas.contains(h->itemQuality))
            << "HeroComposeDatas: no count for quality " << Name(h->itemQuality);
    }
    EXPECT_EQ(MissingMembers(qualities), "") << "HeroDatas: no hero of these qualities";
    EXPECT_EQ(MissingMembers(types), "") << "HeroDatas: no hero of these unit types";
    EXPECT_EQ(MissingMembers(features), "") << "HeroDatas: no hero of these roles";
    for (const auto& [quality, count] : GameDatas::heroComposeDatas)
        EXPECT_GT(count, 0) << "HeroComposeDatas quality " << Name(quality);
}

TEST_F(Content, EveryHeroHasItsOwnDungeonInTheSameOrder) {
    const auto heroes = HeroesInTableOrder();
    const auto dungeons = DungeonsOfType(enDungeonsType::HeroDungeons);
    // Spare dungeons at the end are allowed. Fewer dungeons than heroes would make the loop below
    // index past the end of the list, so the test stops here.
    ASSERT_GE(dungeons.size(), heroes.size()) << "DungeonsDatas: one hero dungeon per hero, in hero order";
    for (std::size_t n = 0; n < heroes.size(); ++n) {
        // The match goes by position and not by id: the third hero in the item table belongs to
        // the third hero dungeon. A hero put in the middle of the table moves all later ones by
        // one, so its dungeon has to go in at the same place.
        const int heroId = heroes[n]->itemId;
        bool dropsFragments = false;
        for (const DungeonsDropData& d : dungeons[n]->dungeonsDropDataList) {
            // The dungeon may drop other things as well. One fragment item that names the right
            // hero is enough, and a drop with an unknown item id is passed over here because the
            // dungeon test reports it.
            const ItemData* item = Item(d.droppedItemId);
            if (item && item->itemType == enItemType::HeroFragments && static_cast<int>(item->itemValue) == heroId)
                dropsFragments = true;
        }
        EXPECT_TRUE(dropsFragments) << "DungeonsDropDatas: hero dungeon " << dungeons[n]->id << " (the " << n + 1
                                    << "th) should drop fragments of the " << n + 1 << "th hero, " << heroId;
    }
}

TEST_F(Content, SkillsCoverEveryKindAndHaveEffects) {
    EXPECT_GE(GameDatas::skillDatas.size(), 60u) << "SkillDatas: at least 60 skills";
    std::set<enSkillResultType> results;
    std::set<enSkillTargetType> targets;
    std::set<enSkillRangeType> ranges;
    std::set<enSkillValueGetType> values;
    std::set<enBuffType> buffs;
    std::map<enItemQuality, int> warSkills;
    for (const auto& [id, s] : GameDatas::skillDatas) {
        const std::string row = "SkillDatas row " + std::to_string(id) + " (" + s.skillName + "): ";
        results.insert(s.resultType);
        targets.insert(s.targetType);
        ranges.insert(s.rangeType);
        values.insert(s.valueGetType);
        buffs.insert(s.buffType);
        // Only war-skills are counted by quality. God-skills belong to single heroes, so they do
        // not help to fill the pool that random war-skills come from.
        if (s.skillType == enSkillType::ZhanJi) ++warSkills[s.skillQuality];
        EXPECT_GT(s.cd, 0.0f) << row << "cool-down";
        EXPECT_GT(s.rangeValue, 0.0f) << row << "range";
        EXPECT_FALSE(s.skillDescribe.empty()) << row << "description";
        const bool onMates = s.rangeType == enSkillRangeType::TargetCircularTeammate ||
                             s.rangeType == enSkillRangeType::AxisXTeammate ||
                             s.rangeType == enSkillRangeType::AxisYTeammate;
        // This relies on the order of the enum: the targets up to MinAttackEnemy are enemies,
        // those after it are on the own side. A new target type has to be put on the right side of
        // that member, or the checks below judge its skills wrongly.
        const bool targetsEnemy = EnumValue(s.targetType) <= EnumValue(enSkillTargetType::MinAttackEnemy);
        switch (s.resultType) {
            case enSkillResultType::Damage:
                EXPECT_FALSE(onMates) << row << "a damage skill hits the other side";
                EXPECT_TRUE(targetsEnemy) << row << "a damage skill aims at an enemy";
                EXPECT_GT(s.skillValue, 0.0f) << row << "damage";
                break;
            case enSkillResultType::Cure:
                EXPECT_TRUE(onMates) << row << "a cure heals the own side";
                EXPECT_FALSE(targetsEnemy) << row << "a cure aims at the own side";
                EXPECT_GT(s.skillValue, 0.0f) << row << "cure";
                break;
            case enSkillResultType::Buff:
                EXPECT_NE(s.buffType, enBuffType::NULL_) << row << "a buff skill needs a buff type";
                // Intervals count in whole seconds: any shortening of a 1 s interval makes it 0.1 s.
                if (s.buffType == enBuffType::AttackSpeed) {
                    EXPECT_LT(s.skillValue, 0.0f) << row << "attack speed buffs are used to slow the other side";
                }
                EXPECT_GE(s.duration, 0.0f) << row << "a buff lasts";
                // Both sides have to agree: an area over teammates needs a target on the own side,
                // and any other area needs an enemy. Either mix of the two fails.
                EXPECT_EQ(onMates, !targetsEnemy) << row << "area side and target side differ";
                break;
        }
        // A negative duration marks a cast that does not last, so it needs no spacing. A duration
        // of 0 still counts as lasting here, and buffs are left out because they are judged in the
        // switch above.
        if (s.duration >= 0 && s.resultType != enSkillResultType::Buff) {
            EXPECT_GT(s.skillSpaceTime, 0.0f) << row << "a lasting cast needs a space between applications";
        }
    }
    EXPECT_EQ(MissingMembers(results), "") << "SkillDatas: no skill with these result types";
    EXPECT_EQ(MissingMembers(targets), "") << "SkillDatas: no skill with these target types";
    EXPECT_EQ(MissingMembers(ranges), "") << "SkillDatas: no skill with these range types";
    EXPECT_EQ(MissingMembers(values), "") << "SkillDatas: no skill with these value types";
    EXPECT_EQ(MissingMembers(buffs), "") << "SkillDatas: no skill with these buff types";
    // Reading the map with [] creates a count of 0 for a quality that has no war-skill, so such a
    // quality fails the check and causes no lookup error.
    for (const auto& m : EnumMembers<enItemQuality>())
        EXPECT_GE(warSkills[m.value], 8) << "SkillDatas: at least 8 war-skills of quality " << m.name;

    // The skill-to-effect file: "skill id,effect id" per line.
    const auto text = GameDatas::ReadTextResource("GameDatas/SkillIdToSkillEffectId");
    ASSERT_TRUE(text) << "GameDatas/SkillIdToSkillEffectId is missing";
    std::map<int, int> effects;
    std::size_t start = 0;
    int line = 0;
    // The loop also runs when start equals the size, which is the case after a closing line break.
    // That gives one empty row, which is skipped, and then the loop ends. For "12,3" CRLF "15,4"
    // the rows start at 0 and 6.
    while (start <= text->size()) {
        const std::size_t end = text->find("\r\n", start);
        const std::string row = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++line;
        if (!row.empty()) {
            const std::size_t comma = row.find(',');
            ASSERT_NE(comma, std::string::npos) << "SkillIdToSkillEffectId line " << line << ": \"" << row << "\"";
            // stoi throws on text that does not start with a number, and GoogleTest reports the
            // exception as a failure of this test.
            const int skill = std::stoi(row.substr(0, comma));
            // emplace keeps the first pair and reports false for a second one, so a skill listed
            // twice is named together with the later line.
            EXPECT_TRUE(effects.emplace(skill, std::stoi(row.substr(comma + 1))).second)
                << "SkillIdToSkillEffectId line " << line << ": skill " << skill << " twice";
            EXPECT_TRUE(GameDatas::skillDatas.contains(skill))
                << "SkillIdToSkillEffectId line " << line << ": skill " << skill << " is not in SkillDatas";
        }
        if (end == std::string::npos) break;
        // The separator is two characters long, so the next row starts two past its position. Rows
        // are split only at CRLF. With bare line feeds the whole file would be one row, and the
        // skills after the first would be reported as having no effect.
        start = end + 2;
    }
    for (const auto& [id, s] : GameDatas::skillDatas)
        EXPECT_TRUE(effects.count(id)) << "SkillIdToSkillEffectId: no effect for skill " << id << " (" << s.skillName << ")";
}

TEST_F(Content, EnemiesAreVariedAndFightAtSaneSpeeds) {
    int ordinary = 0, bosses = 0;
    // Pairs are collected and not two separate sets, because the check at the end wants each
    // combination. Melee bosses and ranged ordinary enemies alone would fill both separate sets
    // and still leave two gaps.
    std::set<std::pair<enEnemyType, enBattleUnitType>> kinds;
    for (const auto& [id, e] : GameDatas::enemyDatas) {
        const std::string row = "EnemyDatas row " + std::to_string(id) + " (" + e.enemyName + "): ";
        (e.enemyType == enEnemyType::Boss ? bosses : ordinary)++;
        kinds.insert({e.enemyType, e.battleUnitType});
        EXPECT_GT(e.initAttack, 0) << row << "attack";
        EXPECT_GT(e.initMaxBlood, 0) << row << "blood (a unit with none is dead on arrival)";
        EXPECT_GE(e.attackGrow, 0.0f) << row << "attack growth";
        EXPECT_GE(e.bloodGrow, 0.0f) << row << "blood growth";
        // Attacks per second: the interval 1 / attackSpeed counts in whole seconds, below 1 s it is 0.1 s.
        EXPECT_GT(e.attackSpeed, 0.0f) << row << "attack speed";
        // A speed of 0.5 gives an interval of 2 s. A speed of 1.25 gives 0.8 s, which is cut to 0
        // whole seconds and then becomes 0.1 s, so the enemy would strike ten times a second.
        EXPECT_LE(e.attackSpeed, 1.0f) << row << "more than one attack per second turns into ten";
        EXPECT_GT(e.moveSpeed, 0.0f) << row << "move speed";
        EXPECT_GT(e.attackDistance, 0.0f) << row << "attack distance";
    }
    EXPECT_GE(ordinary, 24) << "EnemyDatas: at least 24 ordinary enemies";
    EXPECT_GE(bosses, 12) << "EnemyDatas: at least 12 bosses";
    for (auto type : {enEnemyType::Ordinary, enEnemyType::Boss})
        for (auto unit : {enBattleUnitType::Melee, enBattleUnitType::Long})
            EXPECT_TRUE(kinds.count({type, unit})) << "EnemyDatas: no " << Name(unit) << " " << Name(type);
}

TEST_F(Content, CampaignHasFiftyChaptersEachEndingWithABoss) {
    ASSERT_EQ(GameDatas::levelDatas.size(), static_cast<std::size_t>(kChapters * kLevelsPerChapter))
        << "LevelDatas: 50 chapters of 20 levels";
    std::set<int> bossKinds;
    int expectedId = 1;
    for (const auto& [id, level] : GameDatas::levelDatas) {
        const std::string row = "LevelDatas row " + std::to_string(id) + " (" + level.levelName + "): ";
        // The counter moves on with every row, whatever its id. If level 5 were missing, level 6
        // would be compared with 5, and all later rows would fail as well, so the first failure
        // shows where the gap is.
        EXPECT_EQ(id, expectedId++) << row << "levels are 1 .. 1000 in order";
        // With whole-number division level 20 gives 19 / 20 + 1 = 1 and level 21 gives 20 / 20 + 1
        // = 2, so a chapter ends on the multiple of 20.
        EXPECT_EQ(level.levelChapter, (id - 1) / kLevelsPerChapter + 1) << row << "chapter";
        EXPECT_FALSE(level.levelName.empty()) << row << "name";
        EXPECT_GE(level.mapId, 1) << row << "map";
        // The three entries are read by index below, so a list of another length ends the test
        // here.
        ASSERT_EQ(level.starOrderList.size(), 3u) << row << "three star thresholds";
        EXPECT_GT(level.starOrderList[0], 0.0f) << row << "the first star needs a survivor";
        EXPECT_LT(level.starOrderList[0], level.starOrderList[1]) << row << "star thresholds rise";
        EXPECT_LT(level.starOrderList[1], level.starOrderList[2]) << row << "star thresholds rise";
        EXPECT_LE(level.starOrderList[2], 1.0f) << row << "a survival rate is at most 1";
        // Reachable star gate: at most three stars from every level before.
        EXPECT_LE(level.playerStarLevel, 3 * (id - 1)) << row << "the star gate cannot be reached";
        // The first level has none before it to look up. From level 2 on the gate may stay the
        // same or rise.
        if (id > 1) {
            const LevelData& prev = GameDatas::levelDatas.at(id - 1);
            EXPECT_GE(level.playerStarLevel, prev.playerStarLevel) << row << "the star gate falls";
        }
        int waves = 0;
        bool boss = false;
        for (const auto& entry : level.enemyDataList) {
            EXPECT_GE(entry->enemyLevel, 1) << row << "enemy " << entry->enemyId << " level";
            if (const auto* wave = dynamic_cast<const OrdinaryEnemyData*>(entry.get())) {
                ++waves;
                EXPECT_FALSE(IsBoss(*wave)) << row << "wave of boss " << wave->enemyId;
                EXPECT_GE(wave->createEnemyCount, 1) << row << "wave of " << wave->enemyId;
                EXPECT_GE(wave->createCount, 1) << row << "wave of " << wave->enemyId;
                EXPECT_GE(wave->delayTime, 0.0f) << row << "wave of " << wave->enemyId;
                // The last arrival comes at the delay plus one space less than there are arrivals:
                // a delay of 10, a space of 5 and 9 arrivals give 10 + 5 x 8 = 50 seconds.
                EXPECT_LT(wave->delayTime + wave->createSpaceTime * (wave->createCount - 1), 150.0f)
                    << row << "a wave still arrives close to the 180 s limit";
            } else {
                boss = true;
            }
        }
        EXPECT_GE(waves, 1) << row << "no ordinary wave";
        // Only the multiples of 20 are required to have a boss. One in another level is allowed
        // and still goes through CheckBosses.
        if (id % kLevelsPerChapter == 0) {
            EXPECT_TRUE(boss) << row << "a chapter ends with a boss";
        }
        CheckBosses(level.enemyDataList, "LevelBossEnemyDatas level " + std::to_string(id), &bossKinds);
        for (int group = 0; group <= 3; ++group) {
            const auto* drops = level.levelDropDatas.find(group);
            // All four groups need at least one drop. The test ends here on a missing group
            // because the loop below reads through the pointer.
            ASSERT_TRUE(drops && !drops->empty()) << "LevalDropData level " << id << ": no drop group " << group;
            for (const LevelDropData& d : *drops) {
                EXPECT_NE(Item(d.droppedItemId), nullptr) << "LevalDropData level " << id << ": item " << d.droppedItemId;
                EXPECT_GT(d.droppedItemNum(), 0) << "LevalDropData level " << id << ": item " << d.droppedItemId;
            }
        }
    }
    // Equal sets mean that each of the three kinds is used somewhere in the campaign and that no
    // other kind occurs.
    EXPECT_EQ(bossKinds, (std::set<int>{0, 1, 2})) << "LevelBossSkillDatas: every kind of boss skill choice";
}

TEST_F(Content, EnemyPowerRisesThroughTheCampaignWithABumpAtEachBoss) {
    // The list is indexed directly by level id, so it has one slot more than there are levels and
    // slot 0 stays unused. This depends on the ids being 1 to 1000, which the campaign test
    // checks.
    std::vector<long long> power(kChapters * kLevelsPerChapter + 1, 0);
    for (const auto& [id, level] : GameDatas::levelDatas) power[id] = LevelPower(level);
    for (int c = 1; c <= kChapters; ++c) {
        // For chapter 2 this gives first = 21 and boss = 40.
        const int first = (c - 1) * kLevelsPerChapter + 1;
        const int boss = c * kLevelsPerChapter;
        // In chapter 2 this compares levels 22 to 39, each with the one before it. Equal power is
        // allowed. The boss level is left out because the next loop holds it to a stricter rule.
        for (int id = first + 1; id < boss; ++id)
            EXPECT_GE(power[id], power[id - 1]) << "LevelDatas level " << id << " (chapter " << c
                                                << "): enemy power " << power[id] << " below the level before, "
                                                << power[id - 1];
        for (int id = first; id < boss; ++id)
            EXPECT_GT(power[boss], power[id]) << "LevelDatas level " << boss << ": the chapter's boss level ("
                                              << power[boss] << ") must be its strongest; level " << id << " has "
                                              << power[id];
        // Chapter 1 has none before it. In chapter 2, level 21 is compared with 1 and 40 with 20.
        // The last check uses first - 2, level 19, because level 20 is the boss. The factors 10
        // and 7 ask for at least 70 percent in whole numbers: after a power of 1000, 700 is
        // enough.
        if (c > 1) {
            EXPECT_GT(power[first], power[first - kLevelsPerChapter])
                << "LevelDatas level " << first << ": chapter " << c << " starts weaker than chapter " << c - 1;
            EXPECT_GT(power[boss], power[boss - kLevelsPerChapter])
                << "LevelDatas level " << boss << ": boss of chapter " << c << " weaker than the one before";
            // Smooth: a chapter's first level is not far below the last ordinary level before it.
            EXPECT_GE(power[first] * 10, power[first - 2] * 7)
                << "LevelDatas level " << first << ": a steep drop after the boss of chapter " << c - 1;
        }
    }
    // Rewards grow with the power: the first-clear gold never falls.
    int lastGold = 0;
    for (const auto& [id, level] : GameDatas::levelDatas) {
        int gold = 0;
        // Only drop group 0 is summed. Several gold rows in it add up, and a level without any
        // counts as 0, which fails as soon as an earlier level has paid gold.
        for (const LevelDropData& d : level.levelDropDatas.at(0))
            if (d.droppedItemId == GameDatas::goldItemId) gold += d.droppedItemNum();
        EXPECT_GE(gold, lastGold) << "LevalDropData level " << id << ": less first-clear gold than the level before";
        lastGold = gold;
    }
}

TEST_F(Content, TheTutorialCanBuyItsWeapon) {
    // The tutorial wins level 1 and then buys the first weapon the equipment shop offers.
    const LevelData& first = GameDatas::levelDatas.at(1);
    // The gold of all drop groups is added up, so the check assumes that the tutorial's win earns
    // every group.
    int gold = 0;
    for (const auto& [group, drops] : first.levelDropDatas)
        for (const LevelDropData& d : drops)
            if (d.droppedItemId == GameDatas::goldItemId) gold += d.droppedItemNum();
    const ShopGoodsData* weapon = nullptr;
    // The search stops at the first weapon in table order, because that is the one the tutorial
    // buys. A cheaper weapon further down does not help, and a new row placed before it changes
    // which price is checked.
    for (const auto& [id, good] : GameDatas::shopGoodsDatas) {
        const EquipmentData* e = GameDatas::FindEquipmentData(good.itemId);
        if (good.shopType == enShopType::EquipmentShop && e && e->position == enEquipmentPosition::Weapon) {
            weapon = &good;
            break;
        }
    }
    ASSERT_NE(weapon, nullptr) << "ShopDatas: the equipment shop sells no weapon";
    EXPECT_EQ(weapon->buyType, enBuyType::Gold) << "ShopDatas row " << weapon->goodsId;
    EXPECT_LE(weapon->buyConsumeCount, gold) << "ShopDatas row " << weapon->goodsId
                                             << ": level 1 pays too little gold for the first weapon";
    for (const auto& entry : first.enemyDataList)
        EXPECT_FALSE(IsBoss(*entry)) << "LevelDatas level 1: the tutorial hero fights alone, no boss";
}

TEST_F(Content, DungeonsOfEveryKindAreFightableAndPay) {
    std::set<enDungeonsType> types;
    for (const auto& [id, d] : GameDatas::dungenonsDatas) {
        const std::string row = "DungeonsDatas row " + std::to_string(id) + " (" + d.name + "): ";
        types.insert(d.dungeonsType);
        EXPECT_FALSE(d.name.empty()) << row << "name";
        EXPECT_FALSE(d.enemyDataList.empty()) << row << "no enemies";
        EXPECT_FALSE(d.dungeonsDropDataList.empty()) << row << "no drops";
        // Null is passed for the set of kinds because the dungeons do not have to use every way of
        // choosing a boss skill.
        CheckBosses(d.enemyDataList, "DungeonsBossEnemyDatas dungeon " + std::to_string(id), nullptr);
        for (const DungeonsDropData& drop : d.dungeonsDropDataList) {
            EXPECT_NE(Item(drop.droppedItemId), nullptr) << row << "drop item " << drop.droppedItemId;
            EXPECT_GT(drop.droppedItemNum(), 0) << row << "drop item " << drop.droppedItemId;
            EXPECT_GT(drop.droppedRate, 0.0f) << row << "drop item " << drop.droppedItemId;
            EXPECT_LE(drop.droppedRate, 1.0f) << row << "drop item " << drop.droppedItemId;
        }
        // The order of the drop rows matters in gold and talent dungeons: their main pay has to be
        // the first row. Other kinds of dungeon may list their drops in any order.
        const DungeonsDropData& firstDrop = d.dungeonsDropDataList.front();
        if (d.dungeonsType == enDungeonsType::GoldDungeons) {
            // The gold counter shows the first drop times the kills: it must be gold for every kill.
            EXPECT_EQ(firstDrop.droppedItemId, GameDatas::goldItemId) << row << "the first drop is the kill gold";
            EXPECT_EQ(firstDrop.droppedRate, 1.0f) << row << "every kill pays gold";
        }
        if (d.dungeonsType == enDungeonsType::TalentDungeons) {
            EXPECT_EQ(firstDrop.droppedItemId, GameDatas::talentPointId) << row << "a talent dungeon pays talent points";
            EXPECT_EQ(firstDrop.droppedRate, 1.0f) << row << "a won talent dungeon always pays";
        }
        if (d.dungeonsType == enDungeonsType::EquipmentDungeons) {
            bool equipment = false;
            // FindEquipmentData gives null for a drop that is not equipment, so one piece among
            // the drops sets the flag. The others may be of any kind.
            for (const DungeonsDropData& drop : d.dungeonsDropDataList)
                equipment |= GameDatas::FindEquipmentData(drop.droppedItemId) != nullptr;
            EXPECT_TRUE(equipment) << row << "an equipment dungeon drops equipment";
        }
    }
    EXPECT_EQ(MissingMembers(types), "") << "DungeonsDatas: no dungeon of these kinds";
}

TEST_F(Content, EquipmentHasEverySlotInEveryQualityAndItsEntries) {
    std::map<std::pair<int, int>, int> bySlotQuality;  // first item in table order
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        if (item->itemType != enItemType::Equipment) continue;
        const auto* e = dynamic_cast<const EquipmentData*>(item.get());
        ASSERT_NE(e, nullptr) << "GameItemDatas row " << id << ": equipment without an EquipmentDatas row";
        const std::string row = "EquipmentDatas row " + std::to_string(id) + " (" + e->itemName + "): ";
        bySlotQuality.emplace(std::make_pair(EnumValue(e->position), EnumValue(e->itemQuality)), id);
        EXPECT_GE(e->defaultTermNum, 1) << row << "entries of a new piece";
        EXPECT_LE(e->defaultTermNum, e->maxTermNum) << row << "more entries at start than at most";
        // Of 8 entries at most 7 can be locked while one is still washed. This fits the seven lock
        // prices that the small-table test compares, so a higher maximum would need further price
        // rows too.
        EXPECT_LE(e->maxTermNum, 8) << row << "washing prices cover at most 7 locked entries";
        EXPECT_GE(e->minTermQuality, 1) << row << "entry qualities are 1 .. 7";
        EXPECT_LE(e->maxTermQuality, 7) << row << "entry qualities are 1 .. 7";
        EXPECT_LE(e->minTermQuality, e->maxTermQuality) << row << "entry quality range";
        bool candidate = false;
        // An entry can be drawn only if its quality lies within the piece's range and its weight
        // is above 0. One such entry is enough for the piece to be valid.
        for (const auto& [entryId, entry] : GameDatas::equipmentEntryDatas)
            candidate |= entry.quality >= e->minTermQuality && entry.quality <= e->maxTermQuality && entry.randomProb > 0;
        EXPECT_TRUE(candidate) << row << "no entry can be drawn for it";
    }
    for (const auto& slot : EnumMembers<enEquipmentPosition>())
        for (const auto& quality : EnumMembers<enItemQuality>())
            EXPECT_TRUE(bySlotQuality.count({EnumValue(slot.value), EnumValue(quality.value)}))
                << "EquipmentDatas: no " << quality.name << " " << slot.name
                << " (the star rule steps every piece up to the next quality of its slot)";

    for (const auto& slot : EnumMembers<enEquipmentPosition>()) {
        const auto* b = GameDatas::equipmentAttributeBonusDatas.find(slot.value);
        ASSERT_NE(b, nullptr) << "EquipmentAttributeBonusDatas: no row for " << slot.name;
        // The rates are compared as whole percents, cut off and not rounded. 0.051 and 0.059 both
        // become 5, which is a valid range of a single value.
        EXPECT_LE(static_cast<int>(b->minAttackBonusRate * 100), static_cast<int>(b->maxAttackBonusRate * 100))
            << "EquipmentAttributeBonusDatas " << slot.name;
        EXPECT_LE(static_cast<int>(b->minBloodBonusRate * 100), static_cast<int>(b->maxBloodBonusRate * 100))
            << "EquipmentAttributeBonusDatas " << slot.name;
        // A slot may raise only attack or only blood, but it has to give one of them.
        EXPECT_GT(b->maxAttackBonusRate + b->maxBloodBonusRate, 0.0f) << "EquipmentAttributeBonusDatas " << slot.name;
    }
    for (const auto& quality : EnumMembers<enItemQuality>()) {
        EXPECT_TRUE(GameDatas::dismantleEquipmentDatas.contains(quality.value))
            << "EquipmentEssenceDatas: no dismantling value for " << quality.name;
        EXPECT_TRUE(GameDatas::consumeEquipmentEssenceDatas.contains(quality.value))
            << "EquipmentEssenceDatas: no essence cost for " << quality.name;
    }
    std::set<std::pair<int, int>> entries;
    for (const auto& [id, entry] : GameDatas::equipmentEntryDatas) {
        entries.insert({entry.quality, EnumValue(entry.entryType)});
        EXPECT_LE(entry.minValue, entry.maxValue) << "EquipmentEntryDatas row " << id << ": value range";
        EXPECT_GT(entry.randomProb, 0.0f) << "EquipmentEntryDatas row " << id << ": weight";
    }
    // Each of the seven entry qualities needs each entry type, so a new type calls for seven more
    // rows. Being present is enough here, since the loop above has already checked the weights.
    for (int q = 1; q <= 7; ++q)
        for (const auto& type : EnumMembers<enEquipmentEntryType>())
            EXPECT_TRUE(entries.count({q, EnumValue(type.value)}))
                << "EquipmentEntryDatas: no " << type.name << " entry of entry quality " << q;
}

TEST_F(Content, ShopsSellSomethingAndTheRareShopSellsForVideos) {
    std::map<enShopType, int> positive;
    bool weapon = false, videoRare = false;
    for (const auto& [id, good] : GameDatas::shopGoodsDatas) {
        const std::string row = "ShopDatas row " + std::to_string(id) + ": ";
        EXPECT_NE(Item(good.itemId), nullptr) << row << "item " << good.itemId;
        EXPECT_GT(good.sellCount(), 0) << row << "amount";
        EXPECT_GT(good.buyConsumeCount, 0) << row << "price";
        EXPECT_GE(good.prop, 0.0f) << row << "weight";
        EXPECT_LE(good.prop, 1.0f) << row << "weight is a chance";
        // A weight of 0 is allowed, but such a good does not count, so a shop filled only with
        // them fails below.
        if (good.prop > 0) ++positive[good.shopType];
        const EquipmentData* e = GameDatas::FindEquipmentData(good.itemId);
        // The && parts are evaluated first and in order, so e is known not to be null before its
        // position is read. Then |= keeps a hit from an earlier row.
        weapon |= good.shopType == enShopType::EquipmentShop && e && e->position == enEquipmentPosition::Weapon;
        videoRare |= good.shopType == enShopType::RareShop && good.buyType == enBuyType::ViewAd;
        if (e) {
            EXPECT_EQ(good.sellCount(), 1) << row << "equipment is sold one piece at a time";
        }
    }
    for (const auto& shop : EnumMembers<enShopType>())
        EXPECT_GT(positive[shop.value], 0) << "ShopDatas: " << shop.name << " has no good with a positive weight";
    EXPECT_TRUE(weapon) << "ShopDatas: the equipment shop sells no weapon";
    EXPECT_TRUE(videoRare) << "ShopDatas: the rare shop sells nothing for videos";
    // Each fault is added as its own failure, so one run lists all the wrong rows and not only the
    // first.
    for (const std::string& fault : AdGoodsOutsideTheRareShop(GameDatas::shopGoodsDatas)) ADD_FAILURE() << fault;
}

// The rule above on a small table: the video good of the resource shop is named, the rare shop's and
// the gold goods are not.
TEST_F(Content, AVideoGoodOutsideTheRareShopIsRefusedByName) {
    // The table is copied and the copy emptied, which gives a small table of the same type without
    // touching the one the other tests share.
    auto table = GameDatas::shopGoodsDatas;
    table.clear();
    const auto add = [&](int id, enShopType shop, enBuyType buy) {
        ShopGoodsData g;
        g.goodsId = id;
        g.itemId = GameDatas::goldItemId;
        g.shopType = shop;
        g.buyType = buy;
        g.buyConsumeCount = 1;
        g.set_sellCount(100);
        table.insert_or_assign(id, g);
    };
    // Rows 1 and 4 break the rule, in two different shops. Rows 0 and 3 cost gold, and row 2 is
    // sold for videos where that is allowed.
    add(0, enShopType::ResourceShop, enBuyType::Gold);
    add(1, enShopType::ResourceShop, enBuyType::ViewAd);
    add(2, enShopType::RareShop, enBuyType::ViewAd);
    add(3, enShopType::RareShop, enBuyType::Gold);
    add(4, enShopType::PropShop, enBuyType::ViewAd);
    const auto faults = AdGoodsOutsideTheRareShop(table);
    // The two faults are read by index below, so the test stops if their number is different. They
    // come in table order, row 1 before row 4.
    ASSERT_EQ(faults.size(), 2u);
    const ItemData* gold = GameDatas::FindItemData(GameDatas::goldItemId);
    ASSERT_NE(gold, nullptr);
    // The first message is compared in full to fix its wording. For the second it is enough that
    // the row and the shop are named.
    EXPECT_EQ(faults[0], "ShopDatas row 1 (item " + std::to_string(GameDatas::goldItemId) + " " + gold->itemName +
                             "): sold for videos in the ResourceShop; only the rare shop sells for videos");
    EXPECT_NE(faults[1].find("ShopDatas row 4 "), std::string::npos);
    EXPECT_NE(faults[1].find("PropShop"), std::string::npos);
}

TEST_F(Content, TasksCoverEveryKindAndPayBothRewards) {
    std::set<enTaskType> types;
    std::set<enTaskConditionType> conditions;
    std::map<int, int> successiveGroups;
    for (const auto& [id, task] : GameDatas::taskDatas) {
        const std::string row = "TaskDatas row " + std::to_string(id) + " (" + task.taskName + "): ";
        types.insert(task.taskType);
        conditions.insert(task.conditionType);
        EXPECT_GT(task.conditionValue(), 0) << row << "condition value";
        // Only successive tasks are counted by group. A chain needs a task to go on to, so a group
        // with one task is refused at the end.
        if (task.taskType == enTaskType::Successive) ++successiveGroups[task.taskGroupId];
        // For this condition the value is the id of a level, so it has to lead to a row. For other
        // conditions being above 0 is all that is asked.
        if (task.conditionType == enTaskConditionType::PassLevelId) {
            EXPECT_TRUE(GameDatas::levelDatas.contains(task.conditionValue())) << row << "no level " << task.conditionValue();
        }
        for (auto reward : {enTaskRewardType::OrdinaryReward, enTaskRewardType::AdReward}) {
            const auto items = task.GetTaskRewards(reward);
            EXPECT_FALSE(items.empty()) << "TaskRewardDatas task " << id << ": no " << Name(reward);
            for (const auto& [item, count] : items) {
                EXPECT_NE(Item(item), nullptr) << "TaskRewardDatas task " << id << ": item " << item;
                EXPECT_GT(count, 0) << "TaskRewardDatas task " << id << ": item " << item;
            }
        }
    }
    EXPECT_EQ(MissingMembers(types), "") << "TaskDatas: no task of these types";
    EXPECT_EQ(MissingMembers(conditions), "") << "TaskDatas: no task with these conditions";
    for (const auto& [group, count] : successiveGroups)
        EXPECT_GE(count, 2) << "TaskDatas: successive group " << group << " has a single task";
}

TEST_F(Content, TalentTreeUsesEveryKindAndItsPrerequisitesExist) {
    std::set<enTalentType> types;
    std::set<enTalentGainType> gains;
    int expectedId = 1, roots = 0;
    for (const auto& [id, t] : GameDatas::talentDatas) {
        const std::string row = "TalentDatas row " + std::to_string(id) + ": ";
        // A gap in the ids would leave a cell without its talent. The counter moves on with every
        // row, so all rows after a gap fail too, and the first failure is the one to look at.
        EXPECT_EQ(id, expectedId++) << row << "talent cells show talents 1, 2, 3 ... in order";
        types.insert(t.talentType);
        gains.insert(t.talentGainType);
        EXPECT_GE(t.maxLevel, 1) << row << "maximum level";
        roots += t.preTalentIds.empty();
        for (const auto& [pre, level] : t.preTalentIds) {
            const TalentData* p = GameDatas::talentDatas.find(pre);
            ASSERT_NE(p, nullptr) << "TalentPreIdDatas talent " << id << ": prerequisite " << pre << " is missing";
            // Since each prerequisite has a smaller id than its talent, a talent cannot require
            // itself and no circle can form, so the tree can be opened from its roots.
            EXPECT_LT(pre, id) << "TalentPreIdDatas talent " << id << ": prerequisites come earlier in the tree";
            EXPECT_GE(level, 1) << "TalentPreIdDatas talent " << id << ": level of " << pre;
            EXPECT_LE(level, p->maxLevel) << "TalentPreIdDatas talent " << id << ": " << pre << " never reaches level " << level;
        }
        // The last gain starts again at 0 for each talent, so the gain of level 1 has to be
        // positive and each further level has to give strictly more.
        float last = 0;
        for (int level = 1; level <= t.maxLevel; ++level) {
            const float* gain = t.talentGainValues.find(level);
            ASSERT_NE(gain, nullptr) << "TalentGainValueDatas talent " << id << ": no gain at level " << level;
            EXPECT_GT(*gain, last) << "TalentGainValueDatas talent " << id << ": the gain does not grow at level " << level;
            last = *gain;
        }
    }
    EXPECT_GT(roots, 0) << "TalentPreIdDatas: no talent is open from the start";
    // At least one talent needs a prerequisite, or the rules about prerequisites above would have
    // nothing to check.
    EXPECT_LT(roots, static_cast<int>(GameDatas::talentDatas.size())) << "TalentPreIdDatas: no prerequisites at all";
    EXPECT_EQ(MissingMembers(types), "") << "TalentDatas: no talent of these types";
    EXPECT_EQ(MissingMembers(gains), "") << "TalentDatas: no talent with these gains";
}

TEST_F(Content, SmallTablesAreComplete) {
    // Commander levels 1 .. N, at least 100.
    EXPECT_GE(GameDatas::playerLevelExpDatas.size(), 100u) << "PlayerLevelExpDatas: at least 100 commander levels";
    int expected = 1;
    for (const auto& [level, exp] : GameDatas::playerLevelExpDatas) {
        EXPECT_EQ(level, expected++) << "PlayerLevelExpDatas: levels 1, 2, 3 ... in order";
        EXPECT_GT(exp, 0) << "PlayerLevelExpDatas level " << level;
    }
    // The commander can never leave the last level: past it there is no row to show the experience
    // bar against. The campaign hands out 10 experience per star, 3 stars per level, once.
    {
        // The last row by position is the highest level only because the loop above has checked
        // that the levels run in order.
        const int last = GameDatas::playerLevelExpDatas.entry(GameDatas::playerLevelExpDatas.size() - 1).second;
        long long below = 0;
        for (const auto& [level, exp] : GameDatas::playerLevelExpDatas) below += exp;
        below -= last;
        // 3 stars x 1000 levels make 3000 stars, and at 10 experience each that is 30000. If the
        // levels below the top cost 29000 and the top row 2000, both checks pass: 29000 is reached
        // and 31000 is not.
        const long long campaignExp = 3LL * kChapters * kLevelsPerChapter * GameDatas::LevelStarPlayerExp;
        EXPECT_GT(below + last, campaignExp) << "PlayerLevelExpDatas: the last commander level ("
                                             << GameDatas::playerLevelExpDatas.size() << ") can be passed";
        EXPECT_LE(below, campaignExp) << "PlayerLevelExpDatas: the campaign cannot bring the commander to the top";
    }
    // The gold prices: one row per consume type.
    for (const auto& m : EnumMembers<enGoldConsumeType>()) {
        const int* price = GameDatas::goldConsumeTypeDatas.find(m.value);
        ASSERT_NE(price, nullptr) << "GoldConsumeTypeDatas: no row " << EnumValue(m.value) << " (" << m.name << ")";
        EXPECT_GT(*price, 0) << "GoldConsumeTypeDatas row " << m.name;
    }
    for (int locks = 1; locks <= 7; ++locks) {
        // The price types for 0 to 7 locks have to follow each other directly in the enum, as each
        // is reached by adding the number of locks to the first one. A member put in between would
        // shift the comparison.
        const auto now = static_cast<enGoldConsumeType>(EnumValue(enGoldConsumeType::EquipmentResetEntryLock0) + locks);
        const auto before = static_cast<enGoldConsumeType>(EnumValue(now) - 1);
        EXPECT_GE(GameDatas::goldConsumeTypeDatas.at(now), GameDatas::goldConsumeTypeDatas.at(before))
            << "GoldConsumeTypeDatas: washing with " << locks << " locks costs less than with fewer";
    }
    // Towers: one free, gold- and video-unlocked ones.
    EXPECT_GE(GameDatas::towerDatas.size(), 4u) << "TowerDatas: at least 4 towers";
    bool free = false, gold = false, video = false;
    for (const auto& [id, t] : GameDatas::towerDatas) {
        // An unlock value of 0 makes a tower free whatever its unlock type is. The two lines below
        // therefore ask for a value above 0, so that a free tower does not pass for a bought one.
        free |= t.unlockValue == 0;
        gold |= t.unlockType == enTowerUnlockType::Gold && t.unlockValue > 0;
        video |= t.unlockType == enTowerUnlockType::Ad && t.unlockValue > 0;
    }
    EXPECT_TRUE(free) << "TowerDatas: no tower owned from the start";
    EXPECT_TRUE(gold) << "TowerDatas: no tower bought with gold";
    EXPECT_TRUE(video) << "TowerDatas: no tower unlocked with videos";
    // War-skill quality rates: qualities 0 .. 5, each with a war-skill to draw.
    for (const auto& q : EnumMembers<enItemQuality>()) {
        const double* rate = GameDatas::zhanJiRates.find(q.value);
        ASSERT_NE(rate, nullptr) << "ZhanJiRateDatas: no rate for quality " << q.name;
        EXPECT_GT(*rate, 0.0) << "ZhanJiRateDatas quality " << q.name;
    }
    EXPECT_EQ(GameDatas::zhanJiRates.entry(0).first, enItemQuality::N) << "ZhanJiRateDatas lists qualities from N";
    // Summon pool and the quality table shown beside it.
    for (const auto& [id, p] : GameDatas::heroCallProbDatas) {
        EXPECT_NE(Item(id), nullptr) << "HeroCallProbDatas: item " << id;
        EXPECT_GT(p.prob, 0.0) << "HeroCallProbDatas row " << id;
        EXPECT_GT(p.count, 0) << "HeroCallProbDatas row " << id;
    }
    // The shares may be rounded for display, so the sum can miss 1 by up to 0.02.
    double sum = 0;
    for (double p : GameDatas::heroQualityProbs) sum += p;
    EXPECT_NEAR(sum, 1.0, 0.02) << "HeroQualityProbDatas: the quality shares add up to 1";
    // Strategy tips lead to screens that exist.
    bool button = false;
    for (const StrategyData& s : GameDatas::strategyDataList) {
        EXPECT_FALSE(s.strategyString.empty()) << "StrategyDatas: an empty tip";
        EXPECT_GE(s.buttonClickId, 0) << "StrategyDatas \"" << s.strategyString << "\"";
        EXPECT_LE(s.buttonClickId, 12) << "StrategyDatas \"" << s.strategyString << "\": no such screen";
        // Id 0 stands for a tip without a button, so at least one tip needs another id. The
        // accepted range is 0 to 12, and a new screen has to raise the upper bound.
        button |= s.buttonClickId != 0;
    }
    EXPECT_TRUE(button) << "StrategyDatas: no tip leads anywhere";
}

TEST_F(Content, BannedWordsKeepNicknamesSafeForTheServer) {
    const auto& list = GameDatas::pingBiCiList;
    // A nickname holding '&' or '=' would break the server's key=value answers.
    for (const char* word : {"&", "="})
        EXPECT_NE(std::find(list.begin(), list.end(), word), list.end()) << "PingBiCiKu: \"" << word << "\" is not banned";
    // The size is unsigned, so with fewer than three words size() - 3 would wrap round to a huge
    // index. The test stops before that.
    ASSERT_GE(list.size(), 3u);
    // The comma, the line break and the space have to be the last three words in this order, so a
    // new word goes in before them and not at the end.
    EXPECT_EQ(list[list.size() - 3], ",");
    EXPECT_EQ(list[list.size() - 2], "\r\n");
    EXPECT_EQ(list[list.size() - 1], " ");
    // An empty text is found inside every string, so an empty entry would match every nickname.
    for (const std::string& word : list) EXPECT_FALSE(word.empty()) << "PingBiCiKu: an empty banned word";
}

}  // namespace
