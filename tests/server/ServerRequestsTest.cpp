/*
 * Sends valid requests to a running server over loopback HTTP and checks what the leaderboards
 * then show: order, ties, own places, nicknames and freshness. Most tests store players with
 * Upload and read them back with Ranking. Those that care about exact bytes post the form
 * themselves and open the answer with ReadCheckedResponse, which needs the same key that signed
 * the request. The last test uses raw connections, since it compares header bytes and watches
 * whether the connection closes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "ServerTestSupport.h"
#include "server/BannedWords.h"

namespace {

// Pads to 32 uppercase hex digits, so Id(99) is thirty zeros followed by 63. With the terminator
// that takes 33 of the 40 bytes. Different non-negative numbers give different ids.
std::string Id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%032X", n);
    return buffer;
}

TEST(ServerRequests, UploadThenRankingShowsThePlayerAndOwnPlaces) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "霜原白骑士", 5000, 3000, 12, 777));
    ASSERT_TRUE(s.Upload(Id(2), "北境游侠", 9000, 100, 3));

    const auto ranking = s.Ranking(Id(1));
    ASSERT_TRUE(ranking);
    // -1 marks a leaderboard answer; the answer that asks for an update carries 0 in this field.
    EXPECT_EQ(ranking->requestOrResponseType, -1);
    ASSERT_EQ(ranking->rankingDataItems.size(), 2u);
    EXPECT_EQ(ranking->rankingDataItems[0], RankingDataItem("北境游侠", 9000, 100));
    EXPECT_EQ(ranking->rankingDataItems[1], RankingDataItem("霜原白骑士", 5000, 3000));
    // The two boards rank separately: this player is second by total, 5000 against 9000, but first
    // by level, 12 against 3.
    EXPECT_EQ(ranking->selfRank, 2);
    EXPECT_EQ(ranking->selfSumZhanLi, 5000);
    EXPECT_EQ(ranking->selfBattleZhanLi, 3000);
    ASSERT_EQ(ranking->passLevelRankingDataItems.size(), 2u);
    EXPECT_EQ(ranking->passLevelRankingDataItems[0], PassLevelRankingDataItem("霜原白骑士", 12));
    EXPECT_EQ(ranking->selfPassLevelRank, 1);
    EXPECT_EQ(ranking->selfPassLevel, 12);

    // A later upload replaces the summary.
    ASSERT_TRUE(s.Upload(Id(1), "霜原白骑士", 9500, 3000, 13));
    // 9500 now beats 9000. The player moves up in place of the old entry.
    EXPECT_EQ(s.Ranking(Id(1))->selfRank, 1);
}

TEST(ServerRequests, UnknownPlayerHasNoPlaces) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "甲", 1, 1, 1));
    const auto ranking = s.Ranking(Id(99));
    ASSERT_TRUE(ranking);
    // An id that never uploaded gets -1 as its place and 0 as its value, but still receives the
    // list. Asking does not create a player, so the list keeps its single entry.
    EXPECT_EQ(ranking->selfRank, -1);
    EXPECT_EQ(ranking->selfPassLevelRank, -1);
    EXPECT_EQ(ranking->selfSumZhanLi, 0);
    EXPECT_EQ(ranking->rankingDataItems.size(), 1u);
}

TEST(ServerRequests, LeaderboardsStopAtOneHundredAndOwnPlaceCountsBeyond) {
    RunningServer s;
    // The two values run in opposite directions: p1 has total 10 and level 199, p105 has total
    // 1050 and level 95. Each is thus first on one board and 105th on the other. By total the
    // hundred shown are p105 down to p6, which leaves out five players.
    for (int i = 1; i <= 105; ++i) ASSERT_TRUE(s.Upload(Id(i), "p" + std::to_string(i), i * 10, 0, 200 - i));
    const auto last = s.Ranking(Id(1));  // lowest battle value, most levels
    ASSERT_TRUE(last);
    ASSERT_EQ(last->rankingDataItems.size(), 100u);
    EXPECT_EQ(last->rankingDataItems.front().nickname, "p105");
    EXPECT_EQ(last->rankingDataItems.back().nickname, "p6");
    EXPECT_EQ(last->selfRank, 105);
    ASSERT_EQ(last->passLevelRankingDataItems.size(), 100u);
    EXPECT_EQ(last->passLevelRankingDataItems.front(), PassLevelRankingDataItem("p1", 199));
    EXPECT_EQ(last->selfPassLevelRank, 1);
    EXPECT_EQ(s.Ranking(Id(105))->selfPassLevelRank, 105);
}

TEST(ServerRequests, TiesGoToWhoReachedTheValueFirst) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "先到", 100, 50, 7));
    ASSERT_TRUE(s.Upload(Id(2), "后到", 100, 50, 7));
    ASSERT_TRUE(s.Upload(Id(3), "阵容强", 100, 60, 7));
    // Uploading the same values again keeps the earlier arrival in front.
    ASSERT_TRUE(s.Upload(Id(1), "先到", 100, 50, 7, 999));

    auto ranking = s.Ranking(Id(2));
    ASSERT_TRUE(ranking);
    std::vector<std::string> names;
    for (const auto& item : ranking->rankingDataItems) names.push_back(item.nickname);
    // Equal totals are split by the second value, so 60 goes ahead of 50 although it came last.
    // Only then does the earlier arrival decide.
    EXPECT_EQ(names, (std::vector<std::string>{"阵容强", "先到", "后到"}));
    EXPECT_EQ(ranking->selfRank, 3);
    // All three have level 7, and the level board ignores the second value, so plain arrival order
    // 1, 2, 3 applies here.
    EXPECT_EQ(ranking->selfPassLevelRank, 2);
    EXPECT_EQ(s.Ranking(Id(1))->selfPassLevelRank, 1);

    // Leaving the tie and coming back puts the player behind the others.
    ASSERT_TRUE(s.Upload(Id(1), "先到", 101, 50, 8));
    ASSERT_TRUE(s.Upload(Id(1), "先到", 100, 50, 7));
    ranking = s.Ranking(Id(1));
    EXPECT_EQ(ranking->selfRank, 3);
    EXPECT_EQ(ranking->selfPassLevelRank, 3);
}

TEST(ServerRequests, NicknameChangeAnswersWithTheLeaderboard) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "游客123456", 10, 5, 1));
    ChangeNicknameRequest change;
    change.userId = Id(1);
    change.nickname = "冰原之王十五个字的名字正好十五";  // exactly 15 characters
    // Guards the test data itself: the limit counts characters, and these 15 take 45 bytes.
    ASSERT_EQ(Utf8Characters(change.nickname).size(), 15u);
    const auto data = s.Send(enRequestType::ChangeNickname, change);
    ASSERT_TRUE(data);
    // The answer to the change is itself a leaderboard and must already show the new name, without
    // a second request.
    const auto ranking = RankingDataResponse::FromJson(*data);
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->rankingDataItems.at(0).nickname, change.nickname);
    EXPECT_EQ(ranking->selfRank, 1);

    // The nickname stays with later uploads only when they carry it.
    ASSERT_TRUE(s.Upload(Id(1), change.nickname, 20, 5, 1));
    EXPECT_EQ(s.Ranking(Id(1))->rankingDataItems.at(0).nickname, change.nickname);

    // A player the server has not seen yet is created by the change.
    change.userId = Id(2);
    change.nickname = "新来的";
    ASSERT_TRUE(s.Send(enRequestType::ChangeNickname, change));
    // The created player is ranked at once, behind the one with a total of 20.
    EXPECT_EQ(s.Ranking(Id(2))->selfRank, 2);
}

TEST(ServerRequests, UploadWithARefusedNicknameKeepsTheStoredOne) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "好名字", 10, 5, 1));
    // Unlike a nickname change, an upload is not refused for its name. The new values 30 and 5 are
    // stored and only the name is dropped.
    ASSERT_TRUE(s.Upload(Id(1), "a&b", 30, 5, 2));
    // With no earlier name to keep, the server stores 游客 instead.
    ASSERT_TRUE(s.Upload(Id(2), "坏人", 20, 5, 2));  // a new player with a banned name
    const auto ranking = s.Ranking(Id(1));
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->rankingDataItems.at(0), RankingDataItem("好名字", 30, 5));
    EXPECT_EQ(ranking->rankingDataItems.at(1), RankingDataItem("游客", 20, 5));
}

TEST(ServerRequests, OtherProtocolVersionsGetTheSignedUpdateAnswer) {
    RunningServer s;
    // The server speaks version 3, so this covers an older, a newer and a negative one. -3 is a
    // properly written number and gets the update answer, whereas text such as -0 is refused as a
    // bad version.
    for (const int version : {2, 4, -3}) {
        GetRankingDataRequest request;
        request.userId = Id(1);
        const auto result = s.Post(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey, version));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        const auto data = ReadCheckedResponse(result->body, kTestKey);
        ASSERT_TRUE(data) << result->body;
        // The base message is enough to read the type, which tells a client which full message to
        // parse next.
        EXPECT_EQ(WebDataBase::FromJson(*data)->requestOrResponseType, 0);
        EXPECT_EQ(NeedUpdateVersionResponse::FromJson(*data)->updateLogString, "1. 新的战神\r\n2. 修正");
    }
}

TEST(ServerRequests, ConcurrentUploadsAreAllStored) {
    RunningServer s;
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed. The main thread reads them after
    // the joins.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable t is copied because it changes while the threads run. The rest is
        // captured by reference and outlives them, since they are joined in this test.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", s.port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int i = 0; i < kEach; ++i) {
                UploadPlayerDataRequest request;
                // Thread 2 uses 2000 to 2024, for example, so no two uploads share an id.
                request.userId = Id(t * 1000 + i);
                request.nickname = "n" + std::to_string(t * 1000 + i);
                request.sumZhanLi = t * 1000 + i;
                const auto form = BuildRequestForm(enRequestType::UploadPlayerData, request.ToJson(), kTestKey);
                const auto result = client.Post("/WebServer.aspx", EncodeForm(form), "application/x-www-form-urlencoded");
                if (!result || result->status != 200) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    // Totals equal the id numbers, so Id(0) has the lowest. It is 100th only if the 99 others were
    // all stored.
    EXPECT_EQ(s.Ranking(Id(0))->selfRank, kThreads * kEach);
}

// The leaderboard answer is built from cached pieces; it must be exactly the bytes the message's own
// serialisation gives, for every player and after every change.
TEST(ServerRequests, LeaderboardAnswersAreTheMessagesOwnBytes) {
    RunningServer s;
    // Quotes, angle brackets, a backslash and a four-byte character are where JSON pieced together
    // by hand could differ from the serialiser's.
    const std::vector<std::string> names = {"a\"b", "<x>", "反\\斜", "\xF0\x9F\x98\x80", "普通", "tab"};
    for (std::size_t round = 0; round < 3; ++round) {
        // Adding the round to each total changes every entry each time, so pieces cached in an
        // earlier round are out of date.
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_TRUE(s.Upload(Id(static_cast<int>(i)), names[i], static_cast<int>(100 * i + round), 7, static_cast<int>(i)));
        // The last, a middle and the first player, then one who is unknown and has no place.
        for (const int user : {0, 3, 5, 99}) {
            GetRankingDataRequest request;
            request.userId = Id(user);
            const auto result = s.Post(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey));
            ASSERT_TRUE(result);
            ASSERT_EQ(result->status, 200);
            const auto data = ReadCheckedResponse(result->body, kTestKey);
            ASSERT_TRUE(data) << result->body;
            const auto parsed = RankingDataResponse::FromJson(*data);
            ASSERT_TRUE(parsed);
            // Parsing the answer and writing it again must give back the same signed bytes.
            EXPECT_EQ(result->body, WriteResponse(parsed->ToJson(), kTestKey)) << "round " << round << " user " << user;
            // An outdated answer would also survive that comparison, so the top total is checked
            // too: 500, 501, then 502.
            EXPECT_EQ(parsed->rankingDataItems.at(0).sumZhanLi, static_cast<int>(100 * (names.size() - 1) + round));
        }
    }
}

// Leaderboard request bytes seen before skip the checks they passed: the same bytes again must get the
// same refusal each time, and an accepted one a fresh answer after every change.
TEST(ServerRequests, RepeatedRequestBytesGetTheSameRefusalOrAFreshAnswer) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "霜原白骑士", 5000, 3000, 12));
    GetRankingDataRequest request;
    request.userId = Id(1);
    const FormFields good = BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey);
    FormFields badCheck = good;
    // Only the digest is replaced, in a copy, so all other fields are still those of the accepted
    // request.
    badCheck.Set(ServerCommonDefine::CheckString, "00000000000000000000000000000000");
    GetRankingDataRequest badId;
    badId.userId = "no spaces";
    // Each refused row fails at a different step: the digest, the user id, or the parsing of data.
    // The last two are correctly signed, so they get past the digest.
    const struct {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"bad check", EncodeForm(badCheck), 400},
        {"bad user id", EncodeForm(BuildRequestForm(enRequestType::GetRankingData, badId.ToJson(), kTestKey)), 400},
        {"malformed data", EncodeForm(BuildRequestForm(enRequestType::GetRankingData, "{", kTestKey)), 400},
        {"accepted", EncodeForm(good), 200},
    };
    // Round 0 sends these bytes for the first time; rounds 1 and 2 repeat them.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            const auto result = s.PostBody(c.body);
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(result->status, c.status) << c.what << " round " << round;
        }
        // Changes the board between two sends of the same bytes. The new total of 6000, 6001 or
        // 6002 must show, and it stays above 5000, so the asker remains second.
        ASSERT_TRUE(s.Upload(Id(2), "北境游侠", 6000 + round, 100, 3));
        const auto result = s.PostBody(EncodeForm(good));
        ASSERT_TRUE(result);
        const auto parsed = RankingDataResponse::FromJson(ReadCheckedResponse(result->body, kTestKey).value_or(""));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->selfRank, 2);
        EXPECT_EQ(parsed->rankingDataItems.at(0).sumZhanLi, 6000 + round) << "round " << round;
    }
}

}  // namespace

namespace {

// The status line and header of a raw answer, with the Content-Length value cut out.
std::string HeadWithoutLength(const std::string& answer) {
    // The answer must contain the blank line that ends the header; the 4 keeps that line in the
    // result.
    std::string head = answer.substr(0, answer.find("\r\n\r\n") + 4);
    const auto at = head.find("Content-Length: ");
    // 16 is the length of the header name with its colon and space. Only the digits are cut, so a
    // missing or misplaced Content-Length line still shows up as a difference.
    if (at != std::string::npos) head.erase(at + 16, head.find("\r\n", at) - (at + 16));
    return head;
}

}  // namespace

// A leaderboard answer goes out as its own gathered write; its status line and header must be the
// ones the HTTP library writes for any other answer (a probe's), for each way of keeping or closing
// the connection, with the right length, and the connection must then be kept or closed as asked.
TEST(ServerRequests, LeaderboardAnswerHeadersAreTheLibrarysOwn) {
    RunningServer s;
    ASSERT_TRUE(s.Upload(Id(1), "霜原白骑士", 5000, 3000, 12));
    GetRankingDataRequest request;
    request.userId = Id(1);
    const std::string body = EncodeForm(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey));
    // Fetched through the ordinary client as the reference. Nothing is uploaded after this, so
    // every later answer must have the same body.
    const std::string expectedBody = s.PostBody(body)->body;
    // HTTP/1.1 keeps the connection unless told to close, and HTTP/1.0 closes it unless told to
    // keep it. The rows cover each default and its opposite.
    const struct {
        const char* version;
        const char* connection;  // an extra header line, or ""
        bool kept;
    } cases[] = {
        {"HTTP/1.1", "", true},
        {"HTTP/1.1", "Connection: close\r\n", false},
        {"HTTP/1.0", "Connection: keep-alive\r\n", true},
        {"HTTP/1.0", "", false},
    };
    for (const auto& c : cases) {
        for (int twice = 0; twice < 2; ++twice) {  // the second ask is answered from the kept answer
            RawConnection probe(s.port());
            // The probe uses the same version and connection line as the leaderboard request, so
            // the two heads may differ only in their length value.
            ASSERT_TRUE(probe.Send(std::string("GET /probe/a ") + c.version + "\r\nHost: x\r\n" + c.connection + "\r\n"));
            const auto probeAnswer = probe.ReadAnswer(std::chrono::seconds(5));
            ASSERT_TRUE(probeAnswer);
            RawConnection board(s.port());
            ASSERT_TRUE(board.Send(std::string("POST /WebServer.aspx ") + c.version + "\r\nHost: x\r\n" + c.connection +
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body));
            const auto answer = board.ReadAnswer(std::chrono::seconds(5));
            ASSERT_TRUE(answer);
            EXPECT_EQ(HeadWithoutLength(*answer), HeadWithoutLength(*probeAnswer)) << c.version << " " << c.connection;
            const std::string head = answer->substr(0, answer->find("\r\n\r\n") + 4);
            // The comparison above ignored the length, so it is checked here against the body's
            // size in bytes.
            EXPECT_NE(head.find("Content-Length: " + std::to_string(expectedBody.size()) + "\r\n"), std::string::npos) << head;
            EXPECT_EQ(answer->substr(head.size()), expectedBody);
            // For a kept connection, 200 ms without a close is taken as enough; one that should
            // close gets up to 3 seconds, so a slow machine does not fail the test.
            EXPECT_EQ(board.ClosedWithin(std::chrono::milliseconds(c.kept ? 200 : 3000)), !c.kept)
                << c.version << " " << c.connection;
        }
    }
}
