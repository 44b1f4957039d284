/*
 * Sends a running server requests it must turn down and pins the exact status and reason text of
 * each refusal. Every test builds its own RunningServer, and the limits a test needs are put into
 * the settings before that. Forms are signed with the test key unless the signature itself is
 * under test, so a request gets as far as the check it is meant to fail. Several tests end with a
 * valid leaderboard request, because a refusal must neither stop the server nor alter stored
 * players.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestSupport.h"

namespace {

// 32 hex digits, a form of id that passes the user id check.
const std::string kUser = "0123456789ABCDEF0123456789ABCDEF";

// Valid leaderboard data, so a case that breaks another part of the form can fail only on that
// part.
std::string RankingJson() {
    GetRankingDataRequest request;
    request.userId = kUser;
    return request.ToJson();
}

// After any refusal a good request still gets its answer.
void ExpectStillServing(RunningServer& s) {
    // This is a full signed round trip. It also works in tests that never uploaded kUser, since an
    // unknown player gets a leaderboard too.
    const auto ranking = s.Ranking(kUser);
    EXPECT_TRUE(ranking) << "the server stopped answering";
}

// The body is posted exactly as written, the reason must equal the whole response body, and the
// label names the row when an expectation fails.
struct BodyCase {
    const char* what;
    std::string body;
    const char* reason;
};

TEST(ServerRefusals, MalformedAndUnsignedFormsGet400WithAReason) {
    RunningServer s;
    const std::string json = RankingJson();
    // Takes the form by value and signs its own copy. A signed row therefore carries a correct
    // digest over its faulty fields, and the refusal comes from the fault and not from the check.
    auto signedForm = [&](FormFields form) {
        AddFormFieldsMd5code(form, kTestKey);
        return EncodeForm(form);
    };
    // The rows also pin the order of the checks. The repeated field comes with the wrong digest x
    // and is still called malformed, so parsing precedes the digest. Numbers must be in their
    // plain decimal spelling: 03 equals 3 and 00 equals 0 as numbers, yet both are refused, as are
    // 3a and -0. The row with a trailing & has a correct digest, so only the stray separator can
    // cause its refusal.
    const std::vector<BodyCase> cases = {
        {"empty body", "", "malformed form"},
        {"not a form", "hello", "malformed form"},
        {"three-part piece", "requestType=1=2&version=3&check=x", "malformed form"},
        {"repeated field", "requestType=1&requestType=1&version=3&check=x", "malformed form"},
        {"broken escape", "requestType=%G1&version=3&check=x", "malformed form"},
        {"not UTF-8", "requestType=1&version=3&data=%FF&check=x", "malformed form"},
        {"trailing &", signedForm({{"requestType", "1"}, {"version", "3"}, {"data", json}}) + "&", "malformed form"},
        {"no check", EncodeForm({{"requestType", "1"}, {"version", "3"}, {"data", json}}), "missing field"},
        {"no version", signedForm({{"requestType", "1"}, {"data", json}}), "missing field"},
        {"no type", signedForm({{"version", "3"}, {"data", json}}), "missing field"},
        {"unexpected field", signedForm({{"requestType", "1"}, {"version", "3"}, {"data", json}, {"x", "1"}}),
         "unexpected field"},
        {"wrong digest", EncodeForm({{"requestType", "1"}, {"version", "3"}, {"data", json},
                                     {"check", "00000000000000000000000000000000"}}),
         "bad check"},
        {"other key", EncodeForm(BuildRequestForm(enRequestType::GetRankingData, json,
                                                  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")),
         "bad check"},
        {"version not a number", signedForm({{"requestType", "1"}, {"version", "3a"}, {"data", json}}), "bad version"},
        {"version with a leading zero", signedForm({{"requestType", "1"}, {"version", "03"}, {"data", json}}),
         "bad version"},
        {"version minus zero", signedForm({{"requestType", "1"}, {"version", "-0"}, {"data", json}}), "bad version"},
        {"type with a leading zero", signedForm({{"requestType", "01"}, {"version", "3"}, {"data", json}}),
         "unknown request type"},
        {"type zero written twice", signedForm({{"requestType", "00"}, {"version", "3"}, {"data", json}}),
         "unknown request type"},
        {"unknown type", signedForm({{"requestType", "7"}, {"version", "3"}, {"data", json}}), "unknown request type"},
        {"type not a number", signedForm({{"requestType", "one"}, {"version", "3"}, {"data", json}}),
         "unknown request type"},
        {"no data", signedForm({{"requestType", "1"}, {"version", "3"}}), "missing data"},
        {"data not JSON", signedForm({{"requestType", "1"}, {"version", "3"}, {"data", "{oops"}}), "malformed data"},
        {"data of the wrong kind", signedForm({{"requestType", "0"}, {"version", "3"}, {"data", R"({"gold":"lots"})"}}),
         "malformed data"},
        {"empty user id", signedForm({{"requestType", "1"}, {"version", "3"}, {"data", R"({"userId":""})"}}),
         "bad user id"},
        {"user id with quotes", signedForm({{"requestType", "1"}, {"version", "3"}, {"data", R"({"userId":"a' OR 1=1"})"}}),
         "bad user id"},
        {"negative values", signedForm({{"requestType", "0"}, {"version", "3"},
                                        {"data", R"({"userId":"AB","sumZhanLi":-1})"}}),
         "negative value"},
    };
    for (const auto& c : cases) {
        const auto result = s.PostBody(c.body);
        // Without a result there is nothing to dereference, so this ends the test, while the
        // checks below let the remaining rows run.
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, 400) << c.what;
        EXPECT_EQ(result->body, c.reason) << c.what;
    }
    ExpectStillServing(s);
}

TEST(ServerRefusals, BadNicknamesAreRefusedAndChangeNothing) {
    RunningServer s;
    // Stores a name first, so the end of the test can tell a refused change from one that went
    // through.
    ASSERT_TRUE(s.Upload(kUser, "原名", 10, 10, 1));
    // The first row holds spaces, which are banned, but its 24 characters are reported as too
    // long, so length is checked before words. Length counts characters and not bytes: the 16
    // Chinese characters take 48 bytes and are refused for being one character over. Hyphens pass
    // in the next test, so in d-m-i-n-a it is the letters that are refused.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"'; DROP TABLE players;--", "nickname longer than 15 characters"},
        {"'; DROP x;--", "nickname holds a banned word"},  // its spaces are banned
        {"a&b", "nickname holds a banned word"},
        {"a=b", "nickname holds a banned word"},
        {"你是坏的人", "nickname holds a banned word"},  // the characters of 坏人, scattered
        {"d-m-i-n-a", "nickname holds a banned word"},
        {"一,二", "nickname holds a banned word"},
        {"a\r\nb", "nickname holds a control character"},
        {"tab\there", "nickname holds a control character"},
        {"a\u0085b", "nickname holds a control character"},  // next line (C1)
        {"\u0080x", "nickname holds a control character"},
        {"x\u009F", "nickname holds a control character"},
        {"a\u2028b", "nickname holds a control character"},  // line separator
        {"a\u2029b", "nickname holds a control character"},  // paragraph separator
        {"", "empty nickname"},
        {"十六个字的名字是太长了不能用的啊", "nickname longer than 15 characters"},
        {std::string(16, 'x'), "nickname longer than 15 characters"},
    };
    for (const auto& [name, reason] : names) {
        ChangeNicknameRequest change;
        change.userId = kUser;
        change.nickname = name;
        // Post hands back the raw HTTP result, which is needed here to see the status and the
        // reason.
        const auto result = s.Post(BuildRequestForm(enRequestType::ChangeNickname, change.ToJson(), kTestKey));
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result->status, 400) << name;
        EXPECT_EQ(result->body, reason) << name;
    }
    const auto ranking = s.Ranking(kUser);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->rankingDataItems.at(0).nickname, "原名");
}

TEST(ServerRefusals, SqlTextInANicknameIsStoredAsPlainText) {
    RunningServer s;
    const std::string name = "x';DROP--\"()";  // no space: passes the word checks
    // An empty string means the name is acceptable. Checking it first shows that the name below
    // really reaches storage.
    ASSERT_EQ(s.server().CheckNickname(name), "");
    ChangeNicknameRequest change;
    change.userId = kUser;
    change.nickname = name;
    ASSERT_TRUE(s.Send(enRequestType::ChangeNickname, change));
    // The change alone created kUser, so this player's values of 1 put it first and the SQL-like
    // name at index 1. The upload also shows that storage still takes writes.
    ASSERT_TRUE(s.Upload("FEDCBA9876543210FEDCBA9876543210", "其他", 1, 1, 1));
    const auto ranking = s.Ranking(kUser);
    ASSERT_TRUE(ranking);
    ASSERT_EQ(ranking->rankingDataItems.size(), 2u);
    EXPECT_EQ(ranking->rankingDataItems.at(1).nickname, name);
}

TEST(ServerRefusals, OversizeBodyGets413AndTheServerGoesOn) {
    ServerSettings settings = TestSettings();
    settings.maxBodyBytes = 4096;
    RunningServer s(settings);
    // This makes 5005 bytes against a limit of 4096; the smaller body below makes 1005.
    const auto result = s.PostBody("data=" + std::string(5000, 'a'));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    EXPECT_EQ(result->body, "request too large");
    // Within the limit the same kind of body is merely malformed.
    const auto small = s.PostBody("data=" + std::string(1000, 'a'));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 400);
    ExpectStillServing(s);
}

TEST(ServerRefusals, UnknownPathsAndMethodsGet404) {
    RunningServer s;
    // The list mixes unknown paths, a suffix on the real path and names of files. All get the same
    // answer, so it does not tell whether such a file exists.
    for (const char* path : {"/nothing", "/WebServer.aspx/x", "/../server-settings.json", "/server-settings.json",
                             "/players.db"}) {
        const auto result = s.client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body, "not found") << path;
    }
    // The real path answers POST only; a GET there counts as not found, with 404 and not 405.
    const auto get = s.client().Get("/WebServer.aspx");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404);
    ExpectStillServing(s);
}

TEST(ServerRefusals, RateLimitPerAddressRefillsWithTime) {
    ServerSettings settings = TestSettings();
    // Three requests may come at once, and after that one more is earned per second.
    settings.rateLimitBurst = 3;
    settings.rateLimitPerSecond = 1;
    RunningServer s(settings);
    for (int i = 0; i < 3; ++i) {
        const auto ok = s.client().Get("/probe/a");
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->status, 200) << i;
    }
    const auto refused = s.client().Get("/probe/a");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->body, "too many requests");
    // Signed requests count the same.
    EXPECT_EQ(s.Post(BuildRequestForm(enRequestType::GetRankingData, RankingJson(), kTestKey))->status, 429);

    // Moves the server's clock on by two seconds without sleeping, which earns 2 × 1 = 2 requests:
    // two pass and the third is refused. The two refusals above must have cost nothing, or these
    // would be refused as well.
    s.steadyOffsetMs += 2000;
    EXPECT_EQ(s.client().Get("/probe/a")->status, 200);
    EXPECT_EQ(s.client().Get("/probe/a")->status, 200);
    EXPECT_EQ(s.client().Get("/probe/a")->status, 429);
}

TEST(ServerRefusals, EveryRefusalIsLoggedWithoutTheKey) {
    RunningServer s;
    // Three different refusals: a malformed form, a digest made with another key, and an unknown
    // path.
    s.PostBody("garbage");
    s.Post(BuildRequestForm(enRequestType::GetRankingData, RankingJson(), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
    s.client().Get("/missing");
    ASSERT_TRUE(s.Upload(kUser, "名字", 1, 1, 1));
    s.client().Get("/missing");  // the logger runs after the answer; a second request orders the lines
    const auto lines = s.log.Lines();
    int refused = 0;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(kTestKey), std::string::npos) << line;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("refused ", 0) == 0) ++refused;
    }
    // Four requests were refused, but the line for the last may not be written yet, so only three
    // are certain.
    EXPECT_GE(refused, 3);
    bool sawReason = false;
    for (const auto& line : lines) sawReason |= line.find("400 POST /WebServer.aspx from 127.0.0.1: bad check") != std::string::npos;
    EXPECT_TRUE(sawReason);
}

}  // namespace
