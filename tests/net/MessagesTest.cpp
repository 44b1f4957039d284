/*
 * Checks the JSON text form of the network messages and the date text inside them. Sample builders
 * fill messages with awkward values, a template helper sends them through ToJson and FromJson, and
 * the later tests pin what a round trip alone can't show: member names and order, exact wire
 * values, and which inputs are refused. FromJson returns an empty optional on refusal, so the
 * tests look at that before reading a result. The last test covers the date functions directly, as
 * their text is embedded in the upload message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/Envelope.h"
#include "net/Messages.h"

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::milliseconds;

// Depends on Json being ordered_json, which keeps members in text order. The default
// nlohmann::json sorts its keys, and the order tests would then compare alphabetical lists.
std::vector<std::string> MemberNames(const std::string& json) {
    std::vector<std::string> names;
    const Json parsed = Json::parse(json);
    for (const auto& [name, value] : parsed.items()) names.push_back(name);
    return names;
}

// Mixes non-ASCII text, a negative number and the largest 32-bit int. The two other dates stay
// unset on purpose, because WireValuesOfAnUpload checks how an unset date is written.
UploadPlayerDataRequest SampleUpload() {
    UploadPlayerDataRequest m;
    m.userId = "5D41402ABC4B2A76B9719D911017C592";
    m.nickname = "霜原的白骑士";
    m.sumZhanLi = 123456;
    m.battleZhanLi = -7;
    m.passLevel = 1000;
    m.gold = 2147483647;
    m.createDateTime = *ParseWebDateTime("2026-12-23T15:04:05.123");
    return m;
}

// The two lists differ in length and item type, and one nickname contains a space, so mixing up
// the lists or trimming a name would break the round trip.
RankingDataResponse SampleRanking() {
    RankingDataResponse m;
    m.rankingDataItems = {{"甲", 300, 200}, {"乙 b", 100, 50}};
    m.selfRank = 2;
    m.selfSumZhanLi = 100;
    m.selfBattleZhanLi = 50;
    m.passLevelRankingDataItems = {{"乙 b", 40}};
    m.selfPassLevelRank = 1;
    m.selfPassLevel = 40;
    return m;
}

// M needs a static FromJson returning an optional, a ToJson and an operator==. A failed
// ASSERT_TRUE leaves only this helper, which protects the dereference below it; the calling test
// goes on with its next message.
template <class M>
void ExpectRoundTrip(const M& message) {
    const auto back = M::FromJson(message.ToJson());
    ASSERT_TRUE(back) << message.ToJson();
    EXPECT_EQ(*back, message);
}

TEST(Messages, EveryClassRoundTrips) {
    ExpectRoundTrip(SampleUpload());
    ExpectRoundTrip(UploadPlayerDataRequest{});
    GetRankingDataRequest ranking;
    ranking.userId = "用户";
    ExpectRoundTrip(ranking);
    ChangeNicknameRequest change;
    change.userId = "u";
    change.nickname = "新名字\"\\/";
    ExpectRoundTrip(change);
    CheckSupportCodeRequest support;
    support.userId = "u";
    support.supportCode = "ABC=&";
    ExpectRoundTrip(support);
    CheckSupportCodeResponse receipt;
    receipt.supportReceipt = "收据";
    ExpectRoundTrip(receipt);
    NeedUpdateVersionResponse update;
    update.updateLogString = "1. 新英雄\r\n2. 修正";
    ExpectRoundTrip(update);
    ExpectRoundTrip(SampleRanking());
    ExpectRoundTrip(RankingDataResponse{});
    WebDataBase base;
    // A value other than the default -1, so a reader that ignored the member would fail the
    // comparison.
    base.requestOrResponseType = 0;
    ExpectRoundTrip(base);
}

TEST(Messages, MembersAreTheFieldNamesInDeclarationOrder) {
    // The expected lists start with the base class member, so a derived message has to write its
    // base part first.
    EXPECT_EQ(MemberNames(SampleUpload().ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "userId", "nickname", "sumZhanLi", "battleZhanLi",
                                        "passLevel", "gold", "createDateTime", "lastUpdateDateTime",
                                        "passLevelLastUpdateDateTime"}));
    EXPECT_EQ(MemberNames(SampleRanking().ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "rankingDataItems", "selfRank", "selfSumZhanLi",
                                        "selfBattleZhanLi", "passLevelRankingDataItems", "selfPassLevelRank",
                                        "selfPassLevel"}));
    EXPECT_EQ(MemberNames(ChangeNicknameRequest{}.ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "userId", "nickname"}));
    EXPECT_EQ(MemberNames(CheckSupportCodeRequest{}.ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "userId", "supportCode"}));
    EXPECT_EQ(MemberNames(CheckSupportCodeResponse{}.ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "supportReceipt"}));
    EXPECT_EQ(MemberNames(NeedUpdateVersionResponse{}.ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "updateLogString"}));
    EXPECT_EQ(MemberNames(GetRankingDataRequest{}.ToJson()),
              (std::vector<std::string>{"requestOrResponseType", "userId"}));
}

TEST(Messages, WireValuesOfAnUpload) {
    const Json json = Json::parse(SampleUpload().ToJson());
    EXPECT_EQ(json["requestOrResponseType"], -1);
    EXPECT_EQ(json["nickname"], "霜原的白骑士");
    EXPECT_EQ(json["gold"], 2147483647);
    EXPECT_EQ(json["createDateTime"], "2026-12-23T15:04:05.123");
    // A date that was never set still goes on the wire, as the first moment of year 1, rather than
    // being left out or null.
    EXPECT_EQ(json["lastUpdateDateTime"], "0001-01-01T00:00:00");
    const Json ranking = Json::parse(SampleRanking().ToJson());
    // ordered_json compares objects as sequences, so the order of the item's members is checked as
    // well as their values.
    EXPECT_EQ(ranking["rankingDataItems"][0], Json::parse(R"({"nickname":"甲","sumZhanLi":300,"battleZhanLi":200})"));
    EXPECT_EQ(ranking["passLevelRankingDataItems"][0], Json::parse(R"({"nickname":"乙 b","passLevel":40})"));
}

TEST(Messages, TextsAreEscapedAndBrokenUtf8IsReplaced) {
    ChangeNicknameRequest m;
    m.userId = "a\"b\\c\x01\t";
    // The byte FF can't occur in UTF-8, and E7 99 is a three-byte character cut off before its
    // last byte. The valid character appended after them must survive.
    m.nickname = std::string("x\xFFy\xE7\x99", 5) + "白";
    const std::string json = m.ToJson();
    EXPECT_EQ(json.find('\x01'), std::string::npos);
    const auto back = ChangeNicknameRequest::FromJson(json);
    ASSERT_TRUE(back) << json;
    EXPECT_EQ(back->userId, m.userId);
    // One U+FFFD stands for each bad byte: one for FF, two for the cut-off pair.
    EXPECT_EQ(back->nickname, "x\uFFFDy\uFFFD\uFFFD白");
}

TEST(Messages, UpdateResponseIsMarkedAndReadsAsBase) {
    NeedUpdateVersionResponse update;
    update.updateLogString = "新版本";
    const auto base = WebDataBase::FromJson(update.ToJson());
    ASSERT_TRUE(base);
    // The test sets only updateLogString, so the type value must come from the response class
    // itself. Reading it as the base lets a caller look at the type before choosing the full
    // class.
    EXPECT_EQ(base->requestOrResponseType, static_cast<int>(enResponseType::NeedUpdateVersion));
    EXPECT_EQ(WebDataBase::FromJson(SampleRanking().ToJson())->requestOrResponseType, -1);
}

TEST(Messages, MissingMembersKeepDefaultsAndOrderAndUnknownMembersDoNotMatter) {
    const auto ranking = RankingDataResponse::FromJson(R"({"selfPassLevel":9,"extra":[1,2],"selfRank":4})");
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->selfRank, 4);
    EXPECT_EQ(ranking->selfPassLevel, 9);
    EXPECT_EQ(ranking->selfPassLevelRank, -1);
    EXPECT_EQ(ranking->requestOrResponseType, -1);
    EXPECT_TRUE(ranking->rankingDataItems.empty());

    const auto upload = UploadPlayerDataRequest::FromJson(R"({"nickname":null,"userId":"x"})");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->userId, "x");
    // A null text is accepted and reads as empty, unlike a null requestOrResponseType, which the
    // next test expects to be refused.
    EXPECT_EQ(upload->nickname, "");
    EXPECT_EQ(upload->createDateTime, kWebDateTimeMin);
}

TEST(Messages, WrongKindsAndBrokenTextGiveNothing) {
    // A single bad member refuses the whole message. The numbers 2147483648 and -2147483649 lie
    // one step outside the 32-bit range, and 2023 has no 29 February.
    const std::vector<std::string> bad = {
        "",
        "[]",
        "3",
        R"({"userId":"x")",
        R"({"sumZhanLi":"5"})",
        R"({"sumZhanLi":1.5})",
        R"({"sumZhanLi":2147483648})",
        R"({"sumZhanLi":-2147483649})",
        R"({"userId":5})",
        R"({"createDateTime":"yesterday"})",
        R"({"createDateTime":"2023-02-29T00:00:00"})",
        R"({"createDateTime":1700000000})",
        R"({"requestOrResponseType":null})",
    };
    for (const auto& text : bad) EXPECT_FALSE(UploadPlayerDataRequest::FromJson(text)) << text;
    EXPECT_FALSE(RankingDataResponse::FromJson(R"({"rankingDataItems":{}})"));
    EXPECT_FALSE(RankingDataResponse::FromJson(R"({"rankingDataItems":[1]})"));
    EXPECT_FALSE(RankingDataResponse::FromJson(R"({"rankingDataItems":[{"sumZhanLi":"x"}]})"));
    // The lowest 32-bit value itself is still valid, which fixes the bound from the inside.
    EXPECT_TRUE(UploadPlayerDataRequest::FromJson(R"({"sumZhanLi":-2147483648})"));
}

TEST(Messages, DeeplyNestedTextIsRefusedWithoutParsing) {
    // The brackets balance and unknown members are otherwise accepted, so the nesting depth is
    // what gets this text refused.
    const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(GetRankingDataRequest::FromJson(deep));
    // Brackets inside strings do not count.
    EXPECT_TRUE(GetRankingDataRequest::FromJson("{\"userId\":\"" + std::string(100, '[') + "\"}"));
}

TEST(WebDateTimeText, FormatsAndParses) {
    struct Case {
        const char* text;
        std::int64_t msSinceEpoch;
        const char* canonical;
    };
    // Fractions are cut to milliseconds, not rounded, and lose trailing zeros when written:
    // .1234567 becomes 123 ms and .120 is written as .12. A Z or +08:00 suffix is accepted but
    // does not shift the time, so the last case gives the same count as the third.
    const std::vector<Case> cases = {
        {"1970-01-01T00:00:00", 0, "1970-01-01T00:00:00"},
        {"0001-01-01T00:00:00", -62135596800000LL, "0001-01-01T00:00:00"},
        {"2024-02-29T23:59:59.5", 1709251199500LL, "2024-02-29T23:59:59.5"},
        {"2024-02-29T23:59:59.1234567", 1709251199123LL, "2024-02-29T23:59:59.123"},
        {"2024-02-29T23:59:59.120", 1709251199120LL, "2024-02-29T23:59:59.12"},
        {"2024-02-29T23:59:59Z", 1709251199000LL, "2024-02-29T23:59:59"},
        {"2024-02-29T23:59:59.5+08:00", 1709251199500LL, "2024-02-29T23:59:59.5"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseWebDateTime(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->time_since_epoch().count(), c.msSinceEpoch) << c.text;
        EXPECT_EQ(FormatWebDateTime(*parsed), c.canonical);
    }
    // Near misses of the accepted form: eight fraction digits where seven pass, a dot with no
    // digits, hour 24, year 0 and a one-digit month.
    for (const char* bad : {"", "2024-02-30T00:00:00", "2024-13-01T00:00:00", "2024-01-01T24:00:00",
                            "2024-01-01 00:00:00", "2024-01-01T00:00:00.", "2024-01-01T00:00:00.12345678",
                            "2024-01-01T00:00:00+8", "0000-01-01T00:00:00", "2024-1-01T00:00:00"})
        EXPECT_FALSE(ParseWebDateTime(bad)) << bad;
    // This count lies before year 1, which starts at -62135596800000 ms, so the formatter clamps
    // to the earliest date.
    EXPECT_EQ(FormatWebDateTime(WebDateTime{milliseconds{-100000000000000LL}}), "0001-01-01T00:00:00");
}

}  // namespace
