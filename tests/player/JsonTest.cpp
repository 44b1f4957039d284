// The JSON forms of the records: member sets, number and date-time forms, any member order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "PlayerFixture.h"
#include "player/JsonLite.h"
#include "player/LimitPropsContractResolver.h"
#include "player/PlayerJson.h"

using namespace fixture;

namespace {

// Re-emits a JSON text with the members of the record (the outer object) in reverse order; maps
// inside keep their order, which is data.
std::string Emit(const jsonlite::Value& v, bool reverse) {
    using Kind = jsonlite::Value::Kind;
    jsonlite::Writer w;
    switch (v.kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return v.boolean ? "true" : "false";
        // Numbers keep their source text, so a form such as 1E-06 is not changed by a second
        // formatting.
        case Kind::Number: return v.text;
        case Kind::String: w.String(v.text); return w.Take();
        case Kind::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + Emit(v.items[i], false);
            return out + "]";
        }
        case Kind::Object: {
            // Works on a copy, since the parsed value is const and only the output order should
            // change.
            auto members = v.members;
            if (reverse) std::reverse(members.begin(), members.end());
            w.BeginObject();
            for (const auto& [name, value] : members) {
                w.Key(name);
                // The child is already finished JSON text, so it goes in raw; writing it as a
                // string would quote and escape it again.
                w.Raw(Emit(value, false));
            }
            w.EndObject();
            return w.Take();
        }
    }
    return {};
}

std::string Shuffled(const std::string& json) { return Emit(jsonlite::Parse(json), true); }

template <class T>
std::string ReadBack(const std::string& json) {
    // Starts from a default record. A member that the reader misses keeps its default, so it shows
    // up as a difference in the text written afterwards, provided the test gave it another value.
    T record;
    playerjson::FromJson(json, record);
    return playerjson::ToJson(record);
}

}  // namespace

TEST_F(PlayerTest, HeroAndEquipmentLinesCarryTheirMemberSetsInOrder) {
    PlayerHeroData hero(kHero, 3);
    hero.set_heroLevel(2);
    hero.zhanJiList.insert(1, 501);
    const std::string h = playerjson::ToJson(hero);
    const jsonlite::Value hv = jsonlite::Parse(h);
    std::vector<std::string> names;
    for (const auto& [name, value] : hv.members) names.push_back(name);
    // The order is part of the check. Each scrambled number appears twice, once as text under the
    // name with an underscore and once as a plain number, for example heroLevel_ and heroLevel.
    EXPECT_EQ(names, (std::vector<std::string>{"bagPosnr", "heroLevel_", "currentExp_", "heroStar_",
                                               "arrayingPositionId", "isNew", "zhanJiList", "itemId", "itemCount_",
                                               "heroLevel", "currentExp", "heroStar", "itemCount"}));
    EXPECT_NE(h.find("\"heroLevel_\":\"" + CommonFunctions::EnCrypt("2") + "\""), std::string::npos);
    // The integer map key 1 becomes the member name "1", since JSON names are strings.
    EXPECT_NE(h.find("\"zhanJiList\":{\"1\":501}"), std::string::npos);

    PlayerEquipmentData piece(kWeaponN);
    piece.entryDatas.insert(2, PlayerEquipmentEntryData(1, 0.5f));
    const jsonlite::Value ev = jsonlite::Parse(playerjson::ToJson(piece));
    names.clear();
    for (const auto& [name, value] : ev.members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"equipmentLevel_", "equipmentStar_", "initAttackBonusRate_",
                                               "initBloodBonusRate_", "playerHeroBagPosnr", "unlockEntryPositionCount",
                                               "entryDatas", "itemId", "itemCount_", "equipmentLevel", "equipmentStar",
                                               "initAttackBonusRate", "initBloodBonusRate", "itemCount"}));
    // The float is turned into decimal text before scrambling: 0.5f gives EnCrypt("0.5") in
    // entryValue_, while entryValue holds the bare number 0.5.
    EXPECT_NE(playerjson::ToJson(piece).find("\"entryDatas\":{\"2\":{\"entryId\":1,\"entryValue_\":\"" +
                                             CommonFunctions::EnCrypt("0.5") + "\",\"entryValue\":0.5}}"),
              std::string::npos);
}

TEST_F(PlayerTest, DungeonsLeaveOutTheComputedFlagAndShopsKeyByMemberName) {
    const std::string d = playerjson::ToJson(PlayerDungeonsData(enDungeonsType::HeroDungeons));
    EXPECT_EQ(d.find("isEnable"), std::string::npos);
    // Comparing the whole text pins member order and number forms, and works only while the record
    // takes its times from a fixed clock. The enum value is written as the number 1.
    EXPECT_EQ(d, "{\"dungeonsType\":1,\"enableCount\":5,\"lastAddEnableCountTime\":\"2026-03-01T08:00:00\","
                 "\"lastInitAdEnableTime\":\"2026-03-01T08:00:00\",\"adEnableCount\":99}");
    const std::string s = playerjson::ToJson(PlayerShopData());
    // Here the enum serves as a map key and is written by name, unlike dungeonsType above. A shop
    // that was never refreshed carries the smallest date.
    EXPECT_NE(s.find("\"lastAutoRefreshGoodsTime\":{\"ResourceShop\":\"0001-01-01T00:00:00\""), std::string::npos);
}

// Every record read from its JSON with the members in reverse order gives the same record.
TEST_F(PlayerTest, ReadersTakeMembersInAnyOrder) {
    PlayerHeroData hero(kHero, 5);
    hero.set_heroStar(12);
    // Inserted as 2 then 1, so a reader or writer that sorted the keys would change the text and
    // fail.
    hero.zhanJiList.insert(2, 502);
    hero.zhanJiList.insert(1, 501);
    PlayerEquipmentData piece(kWeaponR);
    piece.set_equipmentStar(3);
    piece.set_initBloodBonusRate(0.07f);
    piece.entryDatas.insert(1, PlayerEquipmentEntryData(2, 0.25f));
    PlayerShopData shop;
    PlayerShopGoodsData goods(0);
    goods.set_viewAdCount(1);
    shop.playerShopGoodsDatas.insert(0, goods);
    PlayerTaskData tasks;
    tasks.taskStatuss.insert(3, enTaskStatus::Reach);
    PlayerStatisticsData stats;
    stats.upgradeHeroStarCountToday = 4;
    PlayerTowerData tower(2);
    tower.isActive = true;
    PlayerTalentData talent(1);
    talent.set_talentLevel(1);

    // Entry i here is read by entry i of readers below, so a new record type must be added to both
    // lists at the same position.
    const std::string texts[] = {
        playerjson::ToJson(hero), playerjson::ToJson(piece), playerjson::ToJson(PlayerItemData(kGold, 9)),
        playerjson::ToJson(PlayerLevelData(4, 3, 12.25f)), playerjson::ToJson(talent), playerjson::ToJson(tasks),
        playerjson::ToJson(shop), playerjson::ToJson(PlayerCallHeroData()), playerjson::ToJson(stats),
        playerjson::ToJson(PlayerDungeonsData(enDungeonsType::GoldDungeons)), playerjson::ToJson(tower),
        playerjson::ToJson(PlayerSetData()), playerjson::ToJson(UserDatas{"u1", TestClock::now(), true})};
    using Reader = std::string (*)(const std::string&);
    // Each instantiation of ReadBack has the same signature, which lets one array of function
    // pointers cover records of different types.
    const Reader readers[] = {ReadBack<PlayerHeroData>,     ReadBack<PlayerEquipmentData>,
                              ReadBack<PlayerItemData>,     ReadBack<PlayerLevelData>,
                              ReadBack<PlayerTalentData>,   ReadBack<PlayerTaskData>,
                              ReadBack<PlayerShopData>,     ReadBack<PlayerCallHeroData>,
                              ReadBack<PlayerStatisticsData>, ReadBack<PlayerDungeonsData>,
                              ReadBack<PlayerTowerData>,    ReadBack<PlayerSetData>,
                              ReadBack<UserDatas>};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string shuffled = Shuffled(texts[i]);
        // Reversing a single member changes nothing, so the check that the text really was
        // reordered applies only from two members up.
        if (jsonlite::Parse(texts[i]).members.size() > 1) {
            ASSERT_NE(shuffled, texts[i]) << i;
        }
        // Equal to the original, not to the shuffled text, because the writer puts the members
        // back into its own fixed order.
        EXPECT_EQ(readers[i](shuffled), texts[i]) << shuffled;
    }
}

TEST_F(PlayerTest, ScrambledNumberReadsFromEitherFormAndTheLaterMemberWins) {
    // The same object is used throughout, so each read starts from the value that the previous one
    // left behind.
    PlayerHeroData hero;
    playerjson::FromJson("{\"itemId\":1001,\"heroLevel\":7}", hero);
    EXPECT_EQ(hero.heroLevel(), 7);
    playerjson::FromJson("{\"heroLevel_\":\"" + CommonFunctions::EnCrypt("9") + "\"}", hero);
    EXPECT_EQ(hero.heroLevel(), 9);
    // Plain 3 comes first and scrambled 4 second, giving 4. The next read swaps the order and
    // gives 5, so neither form has priority; position in the text decides.
    playerjson::FromJson("{\"heroLevel\":3,\"heroLevel_\":\"" + CommonFunctions::EnCrypt("4") + "\"}", hero);
    EXPECT_EQ(hero.heroLevel(), 4);
    playerjson::FromJson("{\"heroLevel_\":\"" + CommonFunctions::EnCrypt("4") + "\",\"heroLevel\":5}", hero);
    EXPECT_EQ(hero.heroLevel(), 5);
    // The level was 5 before this read, so getting 1 shows that empty text resets the value rather
    // than leaving it alone.
    playerjson::FromJson("{\"heroLevel_\":\"\"}", hero);
    EXPECT_EQ(hero.heroLevel(), 1);  // never set: the default
    EXPECT_THROW(playerjson::FromJson("{\"heroLevel_\":\"12a\"}", hero), jsonlite::JsonFormatError);
    EXPECT_THROW(playerjson::FromJson("{\"heroLevel\":1.5}", hero), jsonlite::JsonFormatError);
    // 2.0 is accepted for an integer because it has no fractional part, while 1.5 above is
    // refused. The unknown member is skipped together with its nested list and object.
    EXPECT_NO_THROW(playerjson::FromJson("{\"heroLevel\":2.0,\"unknownMember\":[1,{\"a\":null}]}", hero));
    EXPECT_EQ(hero.heroLevel(), 2);
}

struct FloatCase {
    float value;
    const char* text;
};

class FloatFormTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatFormTest, ShortestRoundTripWithADecimalPlace) {
    const FloatCase c = GetParam();
    // The text is the shortest that reads back as the same float: 0.16666667f needs eight digits,
    // 0.1f only one.
    EXPECT_EQ(jsonlite::FormatFloat(c.value), c.text);
    // The value is built by hand so that AsFloat is tested without the parser taking part.
    jsonlite::Value v;
    v.kind = jsonlite::Value::Kind::Number;
    v.text = c.text;
    // Exact equality is intended; a tolerance would hide a digit lost in the text.
    EXPECT_EQ(v.AsFloat("x"), c.value);
}

// Whole numbers in plain form get ".0" so they still look like floats, while exponent form does
// not need it: 3.0f gives "3.0", but 1e-6f gives "1E-06" with a two-digit exponent.
INSTANTIATE_TEST_SUITE_P(Values, FloatFormTest,
                         ::testing::Values(FloatCase{0.1f, "0.1"}, FloatCase{3.0f, "3.0"}, FloatCase{0.0f, "0.0"},
                                           FloatCase{-41.5f, "-41.5"}, FloatCase{0.16666667f, "0.16666667"},
                                           FloatCase{1e-6f, "1E-06"}, FloatCase{123456.0f, "123456.0"},
                                           FloatCase{3.4028235e38f, "3.4028235E+38"}));

TEST(DateTimeTest, IsoFormRoundTripsAndAcceptsCommonSuffixes) {
    // A leap day, with a day that cannot be mistaken for a month, so swapped fields would be
    // noticed.
    const DateTime t = *DateTime::FromParts(2024, 2, 29, 23, 5, 9);
    EXPECT_EQ(t.ToIsoString(), "2024-02-29T23:05:09");
    EXPECT_EQ(DateTime::ParseIso("2024-02-29T23:05:09"), t);
    // Fractions of a second are dropped: .1234567 still compares equal to the time in whole
    // seconds.
    EXPECT_EQ(DateTime::ParseIso("2024-02-29T23:05:09.1234567"), t);
    EXPECT_EQ(DateTime::ParseIso("2024-02-29T23:05:09Z"), t);
    // The offset is accepted but not applied. The clock reading stays 23:05:09 instead of moving
    // eight hours to 15:05:09.
    EXPECT_EQ(DateTime::ParseIso("2024-02-29T23:05:09+08:00"), t);
    EXPECT_EQ(DateTime::MinValue().ToIsoString(), "0001-01-01T00:00:00");
    EXPECT_EQ(DateTime::ParseIso("0001-01-01T00:00:00"), DateTime::MinValue());
    EXPECT_EQ(t.ToGeneralString(), "02/29/2024 23:05:09");
    // Refused in turn: 29 February in a year that is not a leap year, a space in place of the "T",
    // and a time without seconds. ParseIso reports these with an empty result, not an exception.
    EXPECT_FALSE(DateTime::ParseIso("2023-02-29T00:00:00"));
    EXPECT_FALSE(DateTime::ParseIso("2024-02-29 23:05:09"));
    EXPECT_FALSE(DateTime::ParseIso("2024-02-29T23:05"));
    EXPECT_EQ(DateTime::FromUnixSeconds(0).ToIsoString(), "1970-01-01T00:00:00");
    EXPECT_EQ(t.AddHours(1).SecondsSince(t), 3600.0);
}

TEST(JsonLiteTest, StringsKeepUnicodeAndEscapes) {
    jsonlite::Writer w;
    // The \x01 escape has to end the literal, since any hex digit after it would be taken as part
    // of the same escape.
    w.String("游客\"\\\r\n\x01");
    EXPECT_EQ(w.Text(), "\"游客\\\"\\\\\\r\\n\\u0001\"");
    EXPECT_EQ(jsonlite::Parse(w.Text()).text, "游客\"\\\r\n\x01");
    // The last two escapes form one surrogate pair: d83d and de00 combine to U+1F600, which is the
    // four UTF-8 bytes F0 9F 98 80. Decoding each half separately would give invalid UTF-8.
    EXPECT_EQ(jsonlite::Parse("\"\\u6e38\\ud83d\\ude00\"").text, "游\xF0\x9F\x98\x80");
    EXPECT_THROW(jsonlite::Parse("{\"a\":1,}"), jsonlite::JsonFormatError);
    EXPECT_THROW(jsonlite::Parse("{\"a\":1} x"), jsonlite::JsonFormatError);
    // The first half of a surrogate pair without its second half names no character, so it is an
    // error and not a replacement character.
    EXPECT_THROW(jsonlite::Parse("\"\\ud83d\""), jsonlite::JsonFormatError);
}

TEST(LimitPropsContractResolverTest, RetainsOrDropsExactlyTheListedMembers) {
    const std::vector<std::string> members = {"userId", "nickname", "battleValue"};
    // The flag selects the meaning of the list: true keeps only the listed names, false removes
    // them. Both resolvers here therefore leave the same two members, in the order of the input.
    const LimitPropsContractResolver keep({"userId", "battleValue"}, true);
    EXPECT_EQ(keep.CreateProperties(members), (std::vector<std::string>{"userId", "battleValue"}));
    const LimitPropsContractResolver drop({"nickname"}, false);
    EXPECT_EQ(drop.CreateProperties(members), (std::vector<std::string>{"userId", "battleValue"}));
    // With an empty list the flag alone decides: dropping nothing keeps any name, retaining
    // nothing keeps none.
    EXPECT_TRUE(LimitPropsContractResolver({}, false).Keeps("anything"));
    EXPECT_FALSE(LimitPropsContractResolver({}, true).Keeps("anything"));
}

TEST_F(PlayerTest, ShopSavedWithSomeShopsKeepsTheOthersDue) {
    PlayerShopData shop;
    playerjson::FromJson("{\"lastAutoRefreshGoodsTime\":{\"RareShop\":\"2026-03-01T07:00:00\"},"
                         "\"shopIsPrompts\":{\"PropShop\":true}}",
                         shop);
    // The text names one shop, yet all four entries remain, so reading merges into the map of the
    // new record. Replacing the map would leave a single entry, and looking up the other shops
    // would find nothing.
    EXPECT_EQ(shop.lastAutoRefreshGoodsTime.size(), 4u);
    EXPECT_EQ(*shop.lastAutoRefreshGoodsTime.find(enShopType::RareShop), *DateTime::FromParts(2026, 3, 1, 7, 0, 0));
    EXPECT_EQ(*shop.lastAutoRefreshGoodsTime.find(enShopType::ResourceShop), DateTime::MinValue());
    EXPECT_TRUE(*shop.shopIsPrompts.find(enShopType::PropShop));
    EXPECT_EQ(shop.shopIsPrompts.size(), 4u);
}

// A float that is not a finite number is written as the text "NaN", "Infinity" or "-Infinity";
// the reader must take that text back, or one such value would make the whole save unreadable.
class NonFiniteFloatTest : public PlayerTest, public ::testing::WithParamInterface<float> {};

TEST_P(NonFiniteFloatTest, RecordsWithItReadBack) {
    const float value = GetParam();
    // NaN is not equal even to itself, so it needs its own test; the infinities compare normally.
    auto same = [value](float got) { return std::isnan(value) ? std::isnan(got) : got == value; };

    const std::string levelJson = playerjson::ToJson(PlayerLevelData(4, 2, value));
    PlayerLevelData level;
    ASSERT_NO_THROW(playerjson::FromJson(levelJson, level)) << levelJson;
    EXPECT_TRUE(same(level.minTime)) << levelJson;
    EXPECT_EQ(level.passStar(), 2);

    PlayerEquipmentData piece(kWeaponR);
    // A scrambled rate and an entry inside a map are covered here, whereas minTime above is a
    // plain float member.
    piece.set_initAttackBonusRate(value);
    piece.entryDatas.insert(0, PlayerEquipmentEntryData(1, value));
    const std::string pieceJson = playerjson::ToJson(piece);
    PlayerEquipmentData back;
    ASSERT_NO_THROW(playerjson::FromJson(pieceJson, back)) << pieceJson;
    EXPECT_TRUE(same(back.initAttackBonusRate()));
    // Stops the test if the entry was lost, because the next line dereferences the pointer.
    ASSERT_NE(back.entryDatas.find(0), nullptr);
    EXPECT_TRUE(same(back.entryDatas.find(0)->entryValue()));
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteFloatTest,
                         ::testing::Values(std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(),
                                           std::numeric_limits<float>::quiet_NaN()));

TEST(JsonLiteTest, OnlyTheNonFiniteNamesReadAsNumbersFromText) {
    const jsonlite::Value doc = jsonlite::Parse(R"({"a":"NaN","b":"Infinity","c":"-Infinity","d":"1.5"})");
    EXPECT_TRUE(std::isnan(doc.members[0].second.AsFloat("a")));
    EXPECT_EQ(doc.members[1].second.AsFloat("b"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(doc.members[2].second.AsDouble("c"), -std::numeric_limits<double>::infinity());
    // Quoted text is not a general way to write numbers: "1.5" is refused although its content is
    // a valid number.
    EXPECT_THROW(doc.members[3].second.AsFloat("d"), jsonlite::JsonFormatError);
}
