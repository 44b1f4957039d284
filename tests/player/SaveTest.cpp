// Save storage: keys per slot, the first start, round trips of every part, damaged parts, bag
// numbers and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "PlayerFixture.h"
#include "player/PlayerJson.h"

using namespace fixture;

namespace {

// Returned as a set, so a comparison depends on which keys exist and not on the order in which the
// store lists them.
std::set<std::string> KeySet(const platform::KeyValueStore& store) {
    const auto keys = store.Keys();
    return {keys.begin(), keys.end()};
}

// A late-game-like state touching every part.
void FillEveryPart() {
    // Most values differ from those of a new player, so a field lost in saving or reading shows up
    // as a difference. Nothing is written here; SaveEveryPart does that.
    PlayerDatas::currentGuide = enGuide::ClickTaskButton;
    PlayerDatas::set_playerLevel(17);
    PlayerDatas::set_playerExp(345);
    PlayerDatas::playerNickname = "白骑士";
    PlayerDatas::userDatas = UserDatas{"ABCDEF", *DateTime::FromParts(2025, 12, 31, 23, 59, 58), true};

    auto hero = std::make_shared<PlayerHeroData>(kHero, 4);
    hero->set_heroLevel(33);
    hero->set_currentExp(12);
    hero->set_heroStar(11);
    hero->arrayingPositionId = 2;
    hero->isNew = false;
    hero->zhanJiList.insert(1, 501);
    hero->zhanJiList.insert(2, 503);
    PlayerDatas::playerHeroDataList.push_back(hero);
    // Apart from its bag number this hero keeps its defaults, so the round trip also covers fields
    // that were never set.
    auto second = std::make_shared<PlayerHeroData>(kLongHero, 9);
    PlayerDatas::playerHeroDataList.push_back(second);

    auto piece = std::make_shared<PlayerEquipmentData>(kWeaponR);
    piece->set_equipmentLevel(12);
    piece->set_equipmentStar(19);
    piece->set_initAttackBonusRate(0.125f);
    piece->set_initBloodBonusRate(0.3f);
    // 4 is the bag number of the first hero above, which makes him the wearer of this weapon.
    piece->playerHeroBagPosnr = 4;
    piece->unlockEntryPositionCount = 2;
    // Entry 1 goes in before entry 0 on purpose. The round-trip test checks that this order
    // survives, so a container or reader that sorts by key would fail it.
    piece->entryDatas.insert(1, PlayerEquipmentEntryData(3, 0.04f));
    piece->entryDatas.insert(0, PlayerEquipmentEntryData(1, 0.1f));
    PlayerDatas::playerEquipmentDataList.push_back(piece);
    PlayerDatas::playerEquipmentDataList.push_back(std::make_shared<PlayerEquipmentData>(kHelmetN));

    PlayerDatas::playerOrdinaryItemDatas.insert(kGold, std::make_shared<PlayerItemData>(kGold, 123456));
    PlayerDatas::playerOrdinaryItemDatas.insert(kFragment, std::make_shared<PlayerItemData>(kFragment, 30));

    // Level 3 goes in before level 1, so a reader that sorts by id would change the state text.
    PlayerDatas::playerLevelDatas.insert(3, PlayerLevelData(3, 2, 41.5f));
    PlayerDatas::playerLevelDatas.insert(1, PlayerLevelData(1, 3, 100.0f));

    // The shop, like the summon, task and statistics records below, is an optional part. It has to
    // be created before its members can be set.
    PlayerDatas::playerShopData.emplace();
    PlayerShopGoodsData goods(0);
    goods.isSold = true;
    goods.set_viewAdCount(2);
    PlayerDatas::playerShopData->playerShopGoodsDatas.insert(0, goods);
    // at() needs an existing entry, so this depends on a new shop record already holding a time
    // for the shop type.
    PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.at(enShopType::RareShop) =
        *DateTime::FromParts(2026, 2, 28, 7, 6, 5);
    PlayerDatas::playerShopData->shopIsPrompts.at(enShopType::EquipmentShop) = true;

    PlayerDatas::playerCallHeroData.emplace();
    PlayerDatas::playerCallHeroData->isCallOneEnable = false;
    PlayerDatas::playerCallHeroData->adEnableCallOneHeroCount = 1;
    PlayerDatas::playerCallHeroData->lastEnableCallTenHeroTime = *DateTime::FromParts(2026, 1, 2, 3, 4, 5);

    PlayerDatas::playerTaskData.emplace();
    PlayerDatas::playerTaskData->taskStatuss.insert(7, enTaskStatus::Reach);
    PlayerDatas::playerTaskData->taskStatuss.insert(2, enTaskStatus::Claim);

    PlayerDatas::playerStatisticsData.emplace();
    PlayerDatas::playerStatisticsData->cellHeroCountToday = 10;
    PlayerDatas::playerStatisticsData->viewAdCount = 77;

    // The record is filled first and inserted afterwards, in the same way as the talent and tower
    // records below.
    PlayerDungeonsData d(enDungeonsType::TalentDungeons);
    d.enableCount = 2;
    d.adEnableCount = 98;
    PlayerDatas::playerDungonsDatas.insert(enDungeonsType::TalentDungeons, d);
    PlayerDatas::playerDungonsDatas.insert(enDungeonsType::GoldDungeons, PlayerDungeonsData(enDungeonsType::GoldDungeons));

    PlayerTalentData t(1);
    t.set_talentLevel(2);
    PlayerDatas::playerTalentDatas.insert(1, t);

    PlayerTowerData tower(3);
    tower.adCount = 4;
    tower.isActive = true;
    PlayerDatas::playerTowerDatas.insert(3, tower);
    PlayerDatas::playerTowerDatas.insert(2, PlayerTowerData(2));

    PlayerDatas::assignmentHeroDungeonsId = 6;
}

void SaveEveryPart() {
    // The scope object lives until the function returns, so the saves below all run inside it. The
    // store must be open and saveKeys set before this is called.
    platform::KeyValueStore::CommitScope scope(*PlayerDatas::Store());
    // Once this marker is stored, a later ReadPlayerDatas treats the slot as started and reports
    // isNewPlayerData as false.
    PlayerDatas::SaveIsNotNewPlayerData();
    PlayerDatas::SaveUserDatas();
    PlayerDatas::SaveGuide();
    PlayerDatas::SavePlayerLevel();
    PlayerDatas::SavePlayeExp();
    PlayerDatas::SavePlayerNickname();
    PlayerDatas::SavePlayerHeroDatas();
    PlayerDatas::SavePlayerEquipmentDatas();
    PlayerDatas::SavePlayerOrdinaryItemDatas();
    PlayerDatas::SavePlayerLevelDatas();
    PlayerDatas::SavePlayerShopData();
    PlayerDatas::SavePlayerCallHeroData();
    PlayerDatas::SavePlayerTaskData();
    PlayerDatas::SavePlayerStatisticsData();
    PlayerDatas::SavePlayerDungeonsDatas();
    PlayerDatas::SavePlayerTalentDatas();
    PlayerDatas::SavePlayerTowerDatas();
    PlayerDatas::SaveAssignmentHeroDungeonsIdDatas();
}

// The whole live state as text, for before/after comparisons.
std::string StateText() {
    // The parts are added in a fixed order with a line break after each, so two equal states give
    // equal text. The new-player flag, the slot keys and the settings are not included; tests that
    // care about them check them separately.
    std::string s;
    auto add = [&s](const std::string& part) { s += part + "\n"; };
    add(std::to_string(static_cast<int>(PlayerDatas::currentGuide)));
    add(std::to_string(PlayerDatas::playerLevel()) + "/" + std::to_string(PlayerDatas::playerExp()));
    add(PlayerDatas::playerNickname);
    // An absent optional part is written as "-", so it can't be mistaken for one that exists with
    // default values.
    add(PlayerDatas::userDatas ? playerjson::ToJson(*PlayerDatas::userDatas) : "-");
    // Heroes and equipment are written in list order, so a changed order counts as a changed
    // state.
    for (const auto& h : PlayerDatas::playerHeroDataList) add(playerjson::ToJson(*h));
    for (const auto& e : PlayerDatas::playerEquipmentDataList) add(playerjson::ToJson(*e));
    for (const auto& [id, i] : PlayerDatas::playerOrdinaryItemDatas) add(playerjson::ToJson(*i));
    for (const auto& [id, l] : PlayerDatas::playerLevelDatas) add(playerjson::ToJson(l));
    add(PlayerDatas::playerShopData ? playerjson::ToJson(*PlayerDatas::playerShopData) : "-");
    add(PlayerDatas::playerCallHeroData ? playerjson::ToJson(*PlayerDatas::playerCallHeroData) : "-");
    add(PlayerDatas::playerTaskData ? playerjson::ToJson(*PlayerDatas::playerTaskData) : "-");
    add(PlayerDatas::playerStatisticsData ? playerjson::ToJson(*PlayerDatas::playerStatisticsData) : "-");
    for (const auto& [t, d] : PlayerDatas::playerDungonsDatas) add(playerjson::ToJson(d));
    for (const auto& [id, t] : PlayerDatas::playerTalentDatas) add(playerjson::ToJson(t));
    for (const auto& [id, t] : PlayerDatas::playerTowerDatas) add(playerjson::ToJson(t));
    add(std::to_string(PlayerDatas::assignmentHeroDungeonsId));
    return s;
}

}  // namespace

TEST(SaveKeysTest, KeysAreTheDigestOfNameAndSlot) {
    const SaveKeys two(2);
    EXPECT_EQ(two.GetSaveId(), 2);
    // The key is the MD5 digest of the name, an underscore and the slot number, written as 32
    // characters. Changing a name or this format would leave existing saves under keys that are no
    // longer looked up.
    EXPECT_EQ(two.playerHeroDatasKey, CommonFunctions::MD5Code("playerHeroDatasKey_2"));
    EXPECT_EQ(two.playerHeroDatasKey.size(), 32u);
    const SaveKeys one(1);
    // The members are listed by hand, here and again for slot 1. A key added to SaveKeys has to be
    // added to both lists to be covered.
    const std::vector<std::string> a = {two.userDatasKey, two.guideKey, two.playerLevelKey, two.playerExpKey,
                                        two.playerNicknameKey, two.currentBagPosnrKey, two.playerHeroDatasKey,
                                        two.playerEquipmentDatasKey, two.playerOrdinaryItemDatasKey,
                                        two.playerLevelDatasKey, two.playerShopDataKey, two.playerCallHeroDataKey,
                                        two.playerTaskDataKey, two.playerStatisticsDataKey, two.playerDungonsDatasKey,
                                        two.playerTalentDatasKey, two.playerTowerDatasKey,
                                        two.assignmentHeroDungeonsIdDatasKey, two.newPlayerDataKey};
    const std::vector<std::string> b = {one.userDatasKey, one.guideKey, one.playerLevelKey, one.playerExpKey,
                                        one.playerNicknameKey, one.currentBagPosnrKey, one.playerHeroDatasKey,
                                        one.playerEquipmentDatasKey, one.playerOrdinaryItemDatasKey,
                                        one.playerLevelDatasKey, one.playerShopDataKey, one.playerCallHeroDataKey,
                                        one.playerTaskDataKey, one.playerStatisticsDataKey, one.playerDungonsDatasKey,
                                        one.playerTalentDatasKey, one.playerTowerDatasKey,
                                        one.assignmentHeroDungeonsIdDatasKey, one.newPlayerDataKey};
    // A set drops duplicates, so 19 keys from each slot must leave 38 different ones. A smaller
    // number would mean that two parts overwrite each other.
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), a.size() + b.size());  // no key shared between parts or slots
}

TEST_F(PlayerTest, FirstStartWritesTowersSummonsUserDataAndTheMarkerOnly) {
    std::vector<std::string> calls;
    // Both hooks write to one list, so the check below covers their order as well as the number of
    // calls.
    PlayerDatas::onStartTimer = [&calls] { calls.push_back("timer"); };
    PlayerDatas::onUploadPlayerData = [&calls] { calls.push_back("upload"); };
    PlayerDatas::ReadPlayerDatas(2);
    const SaveKeys k(2);
    // Four keys and no more: level, nickname, dungeons and the other parts have defaults in
    // memory, but are not stored until something saves them.
    EXPECT_EQ(KeySet(store()), (std::set<std::string>{k.userDatasKey, k.playerCallHeroDataKey,
                                                      k.playerTowerDatasKey, k.newPlayerDataKey}));
    EXPECT_EQ(calls, (std::vector<std::string>{"timer", "upload"}));
    EXPECT_TRUE(PlayerDatas::isNewPlayerData);
    EXPECT_EQ(PlayerDatas::currentGuide, enGuide::StartGuideString);
    EXPECT_EQ(PlayerDatas::playerLevel(), 1);
    EXPECT_FALSE(PlayerDatas::playerLevel_.empty());  // held as the scrambled "1"
    EXPECT_EQ(PlayerDatas::playerExp(), 0);
    EXPECT_EQ(PlayerDatas::playerNickname.rfind("游客", 0), 0u);
    // size() counts bytes, not characters: the prefix takes 6 bytes in UTF-8 and 6 more follow, 12
    // in total.
    EXPECT_EQ(PlayerDatas::playerNickname.size(), std::string("游客").size() + 6);
    EXPECT_EQ(PlayerDatas::assignmentHeroDungeonsId, -1);
    // Stops on a wrong size, since entry 0 is read next. Tower 1 costs gold and tower 3 needs an
    // ad, so tower 2 is the one given.
    ASSERT_EQ(PlayerDatas::playerTowerDatas.size(), 1u);  // the first free tower, active
    EXPECT_EQ(PlayerDatas::playerTowerDatas.entry(0).first, 2);
    EXPECT_TRUE(PlayerDatas::playerTowerDatas.entry(0).second.isActive);
    // The table has three dungeons, but two of them are gold dungeons and share one record.
    ASSERT_EQ(PlayerDatas::playerDungonsDatas.size(), 2u);  // one per type, in table order
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.entry(0).first, enDungeonsType::GoldDungeons);
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.entry(1).first, enDungeonsType::EquipmentDungeons);
    ASSERT_TRUE(PlayerDatas::playerCallHeroData);
    EXPECT_EQ(PlayerDatas::playerCallHeroData->lastEnableCallOneHeroTime, TestClock::now());
    ASSERT_TRUE(PlayerDatas::playerShopData);
    EXPECT_EQ(PlayerDatas::playerShopData->lastAutoRefreshGoodsTime.size(), 4u);
    ASSERT_TRUE(PlayerDatas::userDatas);
    EXPECT_EQ(PlayerDatas::userDatas->createDateTime, TestClock::now());
    EXPECT_EQ(PlayerDatas::userDatas->userId.size(), 32u);
}

TEST_F(PlayerTest, UserIdentifierDigestsDeviceLocalTimeMillisecondAndDraw) {
    // The same seed is set twice: once to learn which number will be drawn, and once so that
    // MakeUserIdentifier draws it again. This works as long as that number is the first one the
    // method draws.
    CommonFunctions::SetRandomSeed(99);
    const int draw = CommonFunctions::RandomInt(0, 9999998);
    CommonFunctions::SetRandomSeed(99);
    EXPECT_EQ(PlayerDatas::MakeUserIdentifier(),
              CommonFunctions::MD5Code("device-103/01/2026 16:00:00:250:" + std::to_string(draw)));
}

TEST_F(PlayerTest, SecondStartKeepsIdentityAndWritesNoDefaults) {
    PlayerDatas::ReadPlayerDatas(2);
    const std::string userId = PlayerDatas::userDatas->userId;
    const auto before = Snapshot(store());
    // With a different seed, an identifier made anew would differ from the first. Staying the same
    // therefore shows that it was read from the store.
    CommonFunctions::SetRandomSeed(777);
    PlayerDatas::ReadPlayerDatas(2);
    EXPECT_FALSE(PlayerDatas::isNewPlayerData);
    EXPECT_EQ(PlayerDatas::userDatas->userId, userId);
    // Reading a started slot must leave the store exactly as it was, so defaults made up in memory
    // are not written.
    EXPECT_EQ(Snapshot(store()), before);
}

TEST_F(PlayerTest, NicknameDefaultDiffersBetweenRunsUntilSaved) {
    PlayerDatas::ReadPlayerDatas(2);
    const std::string first = PlayerDatas::playerNickname;
    // The default nickname is drawn at each read and not stored, so another seed gives another
    // name. After a save the stored name wins.
    CommonFunctions::SetRandomSeed(4242);
    PlayerDatas::ReadPlayerDatas(2);
    EXPECT_NE(PlayerDatas::playerNickname, first);
    PlayerDatas::playerNickname = "霜原";
    PlayerDatas::SavePlayerNickname();
    PlayerDatas::ReadPlayerDatas(2);
    EXPECT_EQ(PlayerDatas::playerNickname, "霜原");
}

TEST_F(PlayerTest, EveryPartRoundTrips) {
    // ReadPlayerDatas has not run yet, so the slot is chosen by hand for the saves below.
    PlayerDatas::saveKeys.emplace(2);
    FillEveryPart();
    SaveEveryPart();
    const std::string saved = StateText();
    // The memory is emptied and the store reopened, so whatever comes back must have come from the
    // file.
    PlayerDatas::ResetPlayerDatas();
    CloseStore();
    OpenStore();
    PlayerDatas::ReadPlayerDatas(2);
    // A never-set scrambled field is saved as "" and comes back holding its default from the plain
    // property that follows it; compare the plain values.
    const std::regex scrambledText("\"[A-Za-z]+_\":\"[0-9]*\",");
    EXPECT_EQ(std::regex_replace(StateText(), scrambledText, ""), std::regex_replace(saved, scrambledText, ""));
    EXPECT_FALSE(PlayerDatas::isNewPlayerData);
    // A second round trip is exact.
    const std::string once = StateText();
    SaveEveryPart();
    PlayerDatas::ReadPlayerDatas(2);
    EXPECT_EQ(StateText(), once);

    // Stops on a wrong size, because the checks below use indexes 0 and 1. They name single
    // values, so they also catch a field that StateText would miss in both states.
    ASSERT_EQ(PlayerDatas::playerHeroDataList.size(), 2u);
    const PlayerHeroData& hero = *PlayerDatas::playerHeroDataList[0];
    EXPECT_EQ(hero.bagPosnr, 4);
    EXPECT_EQ(hero.heroLevel(), 33);
    EXPECT_EQ(hero.heroStar(), 11);
    EXPECT_EQ(hero.arrayingPositionId, 2);
    EXPECT_EQ(*hero.zhanJiList.find(2), 503);
    EXPECT_EQ(PlayerDatas::playerHeroDataList[1]->bagPosnr, 9);
    const PlayerEquipmentData& piece = *PlayerDatas::playerEquipmentDataList[0];
    // Entry 0 of the dictionary has key 1, since that one was inserted first; find(0) then looks
    // up by key and not by position.
    EXPECT_EQ(piece.entryDatas.entry(0).first, 1);  // entry order kept
    EXPECT_FLOAT_EQ(piece.entryDatas.find(0)->entryValue(), 0.1f);
    EXPECT_FLOAT_EQ(piece.initAttackBonusRate(), 0.125f);
    EXPECT_EQ(PlayerDatas::playerOrdinaryItemDatas.find(kGold)->get()->itemCount(), 123456);
    EXPECT_FLOAT_EQ(PlayerDatas::playerLevelDatas.find(3)->minTime, 41.5f);
    EXPECT_EQ(PlayerDatas::playerTaskData->GetTaskStatus(2), enTaskStatus::Claim);
    EXPECT_EQ(PlayerDatas::playerDungonsDatas.find(enDungeonsType::TalentDungeons)->enableCount, 2);
    EXPECT_EQ(PlayerDatas::playerTowerDatas.size(), 2u);
    EXPECT_TRUE(PlayerDatas::userDatas->isClaimWeChat);
}

TEST_F(PlayerTest, EmptyCollectionsDeleteTheirKeys) {
    PlayerDatas::saveKeys.emplace(2);
    FillEveryPart();
    SaveEveryPart();
    const SaveKeys k(2);
    // Makes sure the key was there before, so its absence later is the work of the empty save.
    ASSERT_TRUE(store().HasKey(k.playerHeroDatasKey));
    PlayerDatas::playerHeroDataList.clear();
    PlayerDatas::playerEquipmentDataList.clear();
    PlayerDatas::playerTalentDatas.clear();
    // Saving an empty collection deletes the key and does not store an empty text. Without that,
    // the entries saved earlier would come back at the next read.
    PlayerDatas::SavePlayerHeroDatas();
    PlayerDatas::SavePlayerEquipmentDatas();
    PlayerDatas::SavePlayerTalentDatas();
    EXPECT_FALSE(store().HasKey(k.playerHeroDatasKey));
    EXPECT_FALSE(store().HasKey(k.playerEquipmentDatasKey));
    EXPECT_FALSE(store().HasKey(k.playerTalentDatasKey));
    PlayerDatas::ReadPlayerDatas(2);
    // A missing key reads as an empty list and not as damage, so the read succeeds.
    EXPECT_TRUE(PlayerDatas::playerHeroDataList.empty());
    EXPECT_TRUE(PlayerDatas::playerEquipmentDataList.empty());
}

TEST_F(PlayerTest, LinesAreJoinedWithoutATrailingBreak) {
    PlayerDatas::saveKeys.emplace(2);
    PlayerDatas::playerHeroDataList.push_back(std::make_shared<PlayerHeroData>(kHero, 0));
    PlayerDatas::playerHeroDataList.push_back(std::make_shared<PlayerHeroData>(kLongHero, 1));
    PlayerDatas::SavePlayerHeroDatas();
    const std::string text = store().GetString(SaveKeys(2).playerHeroDatasKey);
    // The break stands between the records and not after the last one. The reader depends on this:
    // the damaged-part cases include a record followed by a break, which must be refused.
    EXPECT_EQ(text, playerjson::ToJson(*PlayerDatas::playerHeroDataList[0]) + "\r\n" +
                        playerjson::ToJson(*PlayerDatas::playerHeroDataList[1]));
}

TEST_F(PlayerTest, SlotsKeepSeparateStates) {
    PlayerDatas::ReadPlayerDatas(1);
    PlayerDatas::playerNickname = "一号";
    PlayerDatas::SavePlayerNickname();
    // Reading another slot replaces the state in memory. The name of slot 1 survives because it
    // was saved before, and slot 2 begins as a new player.
    PlayerDatas::ReadPlayerDatas(2);
    EXPECT_NE(PlayerDatas::playerNickname, "一号");
    EXPECT_TRUE(PlayerDatas::isNewPlayerData);
    PlayerDatas::ReadPlayerDatas(1);
    EXPECT_EQ(PlayerDatas::playerNickname, "一号");
}

// ---- damaged parts -----------------------------------------------------------------------------

struct DamageCase {
    // The name that the error must report, both through part() and inside its message. It also
    // becomes the name of the test case.
    const char* part;
    // A pointer to member, so one test body can pick the key of the damaged part from SaveKeys.
    std::string SaveKeys::*key;
    // When true, an integer is stored under the key, for a part that is kept as text; value is
    // then not used.
    bool asInteger;
    const char* value;
};

class DamagedPartTest : public PlayerTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPartTest, StopsTheReadNamingThePartAndChangesNothing) {
    // A started save with a known state, read once into memory.
    PlayerDatas::ReadPlayerDatas(2);
    FillEveryPart();
    SaveEveryPart();
    // Reading the save back gives the never-set scrambled fields their loaded form, so memory and
    // store agree before the damage is done.
    PlayerDatas::ReadPlayerDatas(2);
    const DamageCase c = GetParam();
    const SaveKeys keys(2);
    // Picks the member of keys that the case points to; the member access in c.key binds before
    // the pointer-to-member operator.
    const std::string key = keys.*c.key;
    if (c.asInteger) {
        store().SetInt(key, 5);
    } else {
        store().SetString(key, c.value);
    }
    store().Save();
    // Both snapshots are taken after the damage, so the checks at the end compare what the failed
    // read did and nothing else.
    const auto storeBefore = Snapshot(store());
    const std::string stateBefore = StateText();
    bool called = false;
    PlayerDatas::onStartTimer = [&called] { called = true; };
    try {
        PlayerDatas::ReadPlayerDatas(2);
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // doesn't take it for the expected error. An exception of another type also fails the
        // test.
        FAIL() << "read of a damaged " << c.part << " succeeded";
    } catch (const PlayerDataError& error) {
        EXPECT_EQ(error.part(), c.part);
        EXPECT_NE(std::string(error.what()).find(c.part), std::string::npos) << error.what();
    }
    // A failed read must not start the timer, write to the store or change the state in memory.
    // Other parts of this save are intact, so none of them may be taken over before the whole read
    // has succeeded.
    EXPECT_FALSE(called);
    EXPECT_EQ(Snapshot(store()), storeBefore);
    EXPECT_EQ(StateText(), stateBefore);
}

// One case for each part, showing different kinds of damage: cut-off JSON, an unknown enum name or
// number, a value of the wrong JSON type, a blank line between records, a break after the last
// one, and text where an integer belongs. Text "3" under currentBagPosnrKey is damage although its
// digits are a valid number. The part names double as test names, so they must be unique and use
// characters that gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Parts, DamagedPartTest,
    ::testing::Values(
        DamageCase{"userDatasKey", &SaveKeys::userDatasKey, false, "{\"userId\":"},
        DamageCase{"guideKey", &SaveKeys::guideKey, false, "7"},
        DamageCase{"playerLevelKey", &SaveKeys::playerLevelKey, false, "12"},
        DamageCase{"playerExpKey", &SaveKeys::playerExpKey, false, "abc"},
        DamageCase{"playerNicknameKey", &SaveKeys::playerNicknameKey, true, ""},
        DamageCase{"playerHeroDatasKey", &SaveKeys::playerHeroDatasKey, false,
                   "{\"bagPosnr\":1,\"itemId\":1001}\r\n\r\n{\"bagPosnr\":2,\"itemId\":1001}"},
        DamageCase{"playerEquipmentDatasKey", &SaveKeys::playerEquipmentDatasKey, false,
                   "{\"itemId\":4001,\"equipmentLevel_\":\"1234\"}"},
        DamageCase{"playerOrdinaryItemDatasKey", &SaveKeys::playerOrdinaryItemDatasKey, false, "[1,2]"},
        DamageCase{"playerLevelDatasKey", &SaveKeys::playerLevelDatasKey, false, "{\"levelId\":\"x\"}"},
        DamageCase{"playerShopDataKey", &SaveKeys::playerShopDataKey, false,
                   "{\"lastAutoRefreshGoodsTime\":{\"NoSuchShop\":\"2026-01-01T00:00:00\"}}"},
        DamageCase{"playerCallHeroDataKey", &SaveKeys::playerCallHeroDataKey, false,
                   "{\"lastEnableCallOneHeroTime\":\"yesterday\"}"},
        DamageCase{"playerTaskDataKey", &SaveKeys::playerTaskDataKey, false, "{\"taskStatuss\":{\"1\":9}}"},
        DamageCase{"playerStatisticsDataKey", &SaveKeys::playerStatisticsDataKey, false, ""},
        DamageCase{"playerDungonsDatasKey", &SaveKeys::playerDungonsDatasKey, false, "{\"dungeonsType\":77}"},
        DamageCase{"playerTalentDatasKey", &SaveKeys::playerTalentDatasKey, false, "{\"talentId\":1}\r\n"},
        DamageCase{"playerTowerDatasKey", &SaveKeys::playerTowerDatasKey, false, "{\"towerId\":1,\"isActive\":1}"},
        DamageCase{"assignmentHeroDungeonsIdDatasKey", &SaveKeys::assignmentHeroDungeonsIdDatasKey, false, "6"},
        DamageCase{"currentBagPosnrKey", &SaveKeys::currentBagPosnrKey, false, "3"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.part); });

TEST_F(PlayerTest, FailedFirstReadWritesNoNewPlayerData) {
    const SaveKeys k(2);
    // The marker is missing, so the slot counts as new, yet one part is already there and can't be
    // read.
    store().SetString(k.playerHeroDatasKey, "{not json");
    store().Save();
    EXPECT_THROW(PlayerDatas::ReadPlayerDatas(2), PlayerDataError);
    // Towers, summons, user data and the marker, which a first start would store, must not appear
    // after the error. Otherwise the next start would take the slot for a started one.
    EXPECT_EQ(KeySet(store()), std::set<std::string>{k.playerHeroDatasKey});
}

// ---- bag numbers and settings --------------------------------------------------------------------

TEST_F(PlayerTest, BagNumbersStartAtZeroAndAreNeverReused) {
    PlayerDatas::ReadPlayerDatas(2);
    // A new slot starts at 0, which is therefore a valid bag number and can't stand for "none".
    EXPECT_EQ(PlayerDatas::GetNewBagPosnr(), 0);
    EXPECT_EQ(PlayerDatas::GetNewBagPosnr(), 1);
    PlayerDatas::playerHeroDataList.push_back(std::make_shared<PlayerHeroData>(kHero, 1));
    PlayerDatas::SavePlayerHeroDatas();
    // The stored counter is the next number to give out: after 0 and 1 it is 2.
    EXPECT_EQ(store().GetInt(SaveKeys(2).currentBagPosnrKey), 2);

    // A lost counter must not hand out a number an owned hero has.
    store().DeleteKey(SaveKeys(2).currentBagPosnrKey);
    PlayerDatas::playerHeroDataList.push_back(std::make_shared<PlayerHeroData>(kHero, 8));
    // The owned heroes have numbers 1 and 8, so the next one is 8 + 1 = 9. Starting again at 0
    // would in time give two heroes the same number, and equipment finds its wearer by it.
    EXPECT_EQ(PlayerDatas::GetNewBagPosnr(), 9);
}

TEST_F(PlayerTest, SettingsAreSharedAndDefaultUntilSaved) {
    // No slot has been chosen here: the settings use one fixed key and don't need saveKeys.
    PlayerDatas::ReadPlayerSetData();
    ASSERT_TRUE(PlayerDatas::playerSetData);
    EXPECT_TRUE(PlayerDatas::playerSetData->isMusicOpen);
    EXPECT_TRUE(PlayerDatas::playerSetData->isSoundOpen);
    EXPECT_FALSE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
    // Reading the defaults doesn't store them; the key appears with the first save.
    EXPECT_FALSE(store().HasKey("playerSetSaveKey"));
    PlayerDatas::playerSetData->isMusicOpen = false;
    PlayerDatas::playerSetData->isAgreenPrivacyPolicy = true;
    PlayerDatas::SavePlayerSetData();
    // The whole text is compared, so renaming or reordering a property fails here and not first in
    // an existing save.
    EXPECT_EQ(store().GetString("playerSetSaveKey"),
              "{\"isMusicOpen\":false,\"isSoundOpen\":true,\"isAgreenPrivacyPolicy\":true}");
    // Dropped so that the next read has to build the settings from the store.
    PlayerDatas::playerSetData.reset();
    PlayerDatas::ReadPlayerSetData();
    EXPECT_FALSE(PlayerDatas::playerSetData->isMusicOpen);
    EXPECT_TRUE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);

    // Text in place of true or false must raise an error and not fall back to the default
    // silently.
    store().SetString("playerSetSaveKey", "{\"isMusicOpen\":\"no\"}");
    EXPECT_THROW(PlayerDatas::ReadPlayerSetData(), PlayerDataError);
}

TEST_F(PlayerTest, SinglePartReadsSaveTheDefaultsTheyMake) {
    // Unlike ReadPlayerDatas, the reads of single parts are not given a slot, so it has to be set
    // first.
    PlayerDatas::saveKeys.emplace(2);
    PlayerDatas::ReadPlayerTowerDatas();
    PlayerDatas::ReadPlayerCallHeroData();
    PlayerDatas::ReadPlayerShopData();
    const SaveKeys k(2);
    // The shop was read as well but leaves no key: its default stays in memory, while the default
    // towers and summons are stored at once.
    EXPECT_EQ(KeySet(store()), (std::set<std::string>{k.playerCallHeroDataKey, k.playerTowerDatasKey}));
}

TEST_F(PlayerTest, BridgeIdentifierIsMadeOnceAndKept) {
    const std::string made = PlayerDatas::EnsureUserIdentifierKey();
    // 32 characters is the length of an MD5 digest in text form, as for the user id.
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(store().GetString("userIdentifierKey"), made);
    // The seed is changed so that an identifier made a second time would come out different.
    CommonFunctions::SetRandomSeed(5);
    EXPECT_EQ(PlayerDatas::EnsureUserIdentifierKey(), made);
    store().DeleteKey("userIdentifierKey");  // the player switched account
    // With the key gone, a new identifier is made, so removing it is enough to start with another
    // identity.
    EXPECT_NE(PlayerDatas::EnsureUserIdentifierKey(), made);
}
