/*
 * Exercises the server's building blocks directly, without sending HTTP requests: the banned-word
 * table, nickname characters, the rate limiter, the SQLite player store, the ranking boards and
 * the writer of signed ranking answers. Inputs that would vary in a running server, such as the
 * clock and the arrival order, are passed in by hand, so results are exact. The store tests close
 * and reopen one database file to show what persists. The last two tests share the Board helper
 * and apply their changes cumulatively, so the order of their cases matters.
 */
#include <gtest/gtest.h>

#include "server/BannedWords.h"
#include "server/NicknameCharacters.h"
#include "server/RateLimiter.h"

namespace {

TEST(BannedWordsTable, ReadsEveryNonEmptyFieldThenTheFixedTail) {
    // The empty field in ",," and the blank line yield no word. The tail follows the table's own
    // words and is needed because the table cannot express a comma or a line break as a field.
    const BannedWords words = BannedWords::FromTableText("坏人,傻瓜\r\nadmin,,管理员\r\n\r\nGM");
    EXPECT_EQ(words.Words(), (std::vector<std::string>{"坏人", "傻瓜", "admin", "管理员", "GM", ",", "\r\n", " ", "&", "="}));
    // A table that lists "&" and "=" itself keeps its own order.
    EXPECT_EQ(BannedWords::FromTableText("=,&").Words(), (std::vector<std::string>{"=", "&", ",", "\r\n", " "}));
    EXPECT_EQ(BannedWords::FromTableText("").Words(), (std::vector<std::string>{",", "\r\n", " ", "&", "="}));
    // A default-constructed list, unlike one read from an empty text, holds just these two words.
    // Names with spaces or commas pass it.
    EXPECT_EQ(BannedWords().Words(), (std::vector<std::string>{"&", "="}));
}

TEST(BannedWordsTable, AWordMatchesWhenAllItsCharactersOccurAnywhere) {
    const BannedWords words = BannedWords::FromTableText("坏人,GM");
    struct Case {
        const char* text;
        const char* found;
    };
    // Order and distance do not matter, but case does: "MxG" holds both letters of "GM", while
    // "gm" holds neither. The line break works the same way, so "a\nb\r" matches it and a lone
    // "\r" does not.
    for (const Case c : {Case{"坏人", "坏人"}, Case{"人很坏", "坏人"}, Case{"坏", ""}, Case{"MxG", "GM"},
                         Case{"gm", ""}, Case{"a\rb", ""}, Case{"a\r\nb", "\r\n"}, Case{"a\nb\r", "\r\n"},
                         Case{"a b", " "}, Case{"好人", ""}, Case{"", ""}, Case{"x=y", "="}})
        EXPECT_EQ(words.FindIn(c.text), c.found) << c.text;
}

TEST(BannedWordsTable, CharactersAreCodePoints) {
    EXPECT_EQ(Utf8Characters("a白\xF0\x9F\x98\x80"), (std::vector<char32_t>{U'a', U'白', U'\U0001F600'}));
    // Bad bytes become U+FFFD instead of raising an error, and the cut-off sequence E7 99 gives
    // one replacement, not two. The literal is split after "\xFF" because the letter a is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ(Utf8Characters("\xFF" "a\xE7\x99"), (std::vector<char32_t>{U'\uFFFD', U'a', U'\uFFFD'}));
}

TEST(NicknameCharacters, ControlsAndLineBreakingSeparatorsAreRefused) {
    struct Case {
        char32_t c;
        bool refused;
    };
    // The values sit on both sides of each boundary: 0x1F and 0x20, 0x7E and 0x7F, 0x9F and 0xA0,
    // 0x2027 and 0x2028, 0x2029 and 0x202A.
    for (const Case c : {Case{0x00, true}, Case{0x1F, true}, Case{0x20, false}, Case{0x7E, false}, Case{0x7F, true},
                         Case{0x80, true}, Case{0x85, true}, Case{0x9F, true}, Case{0xA0, false}, Case{0xA1, false},
                         Case{0x2027, false}, Case{0x2028, true}, Case{0x2029, true}, Case{0x202A, false},
                         Case{U'白', false}, Case{0x1F600, false}})
        EXPECT_EQ(IsRefusedNicknameCharacter(c.c), c.refused) << std::hex << static_cast<unsigned>(c.c);
}

TEST(TokenBucket, BurstThenSteadyRatePerAddress) {
    // 2 tokens per second with a burst of 3. After the burst, 400 ms bring 0.8 of a token, which
    // is refused, and 500 ms bring exactly 1. The refused call in between must not cost the part
    // already gathered.
    RateLimiter limiter(2.0, 3.0);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", t0)) << i;
    EXPECT_FALSE(limiter.Allow("a", t0));
    EXPECT_TRUE(limiter.Allow("b", t0));  // another address has its own bucket
    EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::milliseconds(400)));
    EXPECT_TRUE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
    // Never more than the burst, however long the pause.
    const auto later = t0 + std::chrono::hours(5);
    // Five hours at 2 per second would give about 36000 tokens; the bucket is still capped at 3.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", later)) << i;
    EXPECT_FALSE(limiter.Allow("a", later));
}

TEST(TokenBucket, KeepsABoundedNumberOfAddresses) {
    // The third argument bounds the number of addresses remembered. Four more addresses arrive at
    // the same instant as "a", so old buckets must make way without any time passing, and a
    // newcomer is still let through.
    RateLimiter limiter(1.0, 2.0, 3);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(limiter.Allow("a", t0));
    EXPECT_TRUE(limiter.Allow("a", t0));
    EXPECT_FALSE(limiter.Allow("a", t0));
    for (const char* other : {"b", "c", "d", "e"}) EXPECT_TRUE(limiter.Allow(other, t0 + std::chrono::seconds(0)));
    EXPECT_LE(limiter.TrackedAddresses(), 3u);
    // Spread over shards, the buckets still add up to at most the bound, and each new address gets its burst.
    RateLimiter many(1.0, 2.0, 100);
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(many.Allow("10.0.0." + std::to_string(i), t0)) << i;
    EXPECT_LE(many.TrackedAddresses(), 100u);
    // The lower bound catches a limiter that meets the limit by throwing away nearly everything,
    // which would hand known addresses a fresh burst.
    EXPECT_GE(many.TrackedAddresses(), 50u);
}

}  // namespace

#include "ServerTestSupport.h"
#include "server/PlayerStore.h"
#include "StoreContract.h"

namespace {

TEST(SqliteStore, KeepsSummariesNicknamesAndPlacesAcrossReopening) {
    TempFolder folder;
    const auto file = folder.path() / "players.db";
    {
        auto store = OpenSqlitePlayerStore(file);
        store->SavePlayer({"A", "甲", 10, 5, 3, 100, "2026-01-01T00:00:00"}, false);
        store->SavePlayer({"B", "乙", 20, 5, 1, 0, ""}, false);
        // With the flag true the numbers are updated but the stored nickname stays: A has 30 and
        // 150 afterwards and is still "甲".
        store->SavePlayer({"A", "改名被拒", 30, 5, 3, 150, "2026-01-01T00:00:00"}, true);
        // Naming an unknown player creates one whose values are zero; C is found again after
        // reopening and takes part in the ranking.
        store->SetNickname("C", "丙");
        const auto a = store->FindPlayer("A");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->nickname, "甲");
        EXPECT_EQ(a->sumZhanLi, 30);
        EXPECT_EQ(a->gold, 150);
        EXPECT_FALSE(store->FindPlayer("Z"));
    }
    // The first store went out of scope above, so this one sees only what reached the file.
    auto store = OpenSqlitePlayerStore(file);
    const auto c = store->FindPlayer("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nickname, "丙");
    EXPECT_EQ(c->sumZhanLi, 0);
    // The limit of 2 cuts the lists, leaving out C, whose value is 0.
    const RankingDataResponse ranking = store->GetRanking("B", 2);
    ASSERT_EQ(ranking.rankingDataItems.size(), 2u);
    EXPECT_EQ(ranking.rankingDataItems[0], RankingDataItem("甲", 30, 5));
    EXPECT_EQ(ranking.selfRank, 2);
    EXPECT_EQ(ranking.selfPassLevelRank, 2);
    ASSERT_EQ(ranking.passLevelRankingDataItems.size(), 2u);
    EXPECT_EQ(ranking.passLevelRankingDataItems[0], PassLevelRankingDataItem("甲", 3));
    EXPECT_EQ(ranking.passLevelRankingDataItems[1], PassLevelRankingDataItem("乙", 1));
    EXPECT_EQ(store->GetRanking("C", 100).selfRank, 3);
}

TEST(SqliteStore, TiesFollowTheArrivalOrderAcrossReopening) {
    TempFolder folder;
    // The shared check gets a factory instead of a store, so it can open the same file again
    // whenever it needs to. The folder is declared first and outlives the stores opened in it.
    storecontract::TiesFollowTheArrivalOrderAcrossReopening([&] { return OpenSqlitePlayerStore(folder.path() / "players.db"); });
}

TEST(SqliteStore, TextsComeBackAsTheyWere) {
    TempFolder folder;
    storecontract::TextsComeBackAsTheyWere([&] { return OpenSqlitePlayerStore(folder.path() / "players.db"); });
}

TEST(SqliteStore, WritesQueuedTogetherApplyInOrder) {
    TempFolder folder;
    storecontract::WritesQueuedTogetherApplyInOrder([&] { return OpenSqlitePlayerStore(folder.path() / "players.db"); });
}

TEST(SqliteStore, ConcurrentWritesAreAllKept) {
    TempFolder folder;
    storecontract::ConcurrentWritesAreAllKept([&] { return OpenSqlitePlayerStore(folder.path() / "players.db"); });
}

}  // namespace

#include "server/PlayerBoards.h"

namespace {

// One order number serves both boards, and the nickname is "n" plus the id, so an expected list
// can be written down from the ids alone.
StoredPlayer Board(const std::string& id, int sum, int level, std::int64_t order) {
    StoredPlayer p;
    p.summary = PlayerSummary{id, "n" + id, sum, 0, level, 0, ""};
    p.valueOrder = order;
    p.levelOrder = order;
    return p;
}

// The shared first places are kept while changes stay below them, and built again when one reaches them.
TEST(PlayerBoardsTop, ListsChangeOnlyWhenAChangeReachesThem) {
    PlayerBoards boards;
    std::vector<StoredPlayer> players;
    for (int i = 0; i < 10; ++i) players.push_back(Board("P" + std::to_string(i), 100 - i, 100 - i, i));
    boards.Put(players);
    // The lists are reached through a pointer, so the later comparisons tell whether the same
    // object is still shared, not whether the contents are equal.
    const auto first = boards.GetRankingView("P9", 3).lists;
    boards.Put({Board("P8", 50, 50, 20)});  // below the first three before and after
    boards.Put({Board("NEW", 10, 10, 21)});
    EXPECT_EQ(boards.GetRankingView("P9", 3).lists, first);
    // The ten players and NEW make eleven, and NEW's 10 is the lowest value. Its own rank is found
    // although it is far outside the three listed places.
    EXPECT_EQ(boards.GetRankingView("NEW", 3).selfRank, 11);
    struct Case {
        const char* what;
        StoredPlayer change;
        std::vector<std::string> top;
    };
    // Each case starts from the state the previous one left. P7 first rises to 1000 and then falls
    // to 0; P1 keeps its values and changes only its name. The last case leaves the value board's
    // top names alone, but P9's level of 1000 still replaces the lists, because one object holds
    // both boards.
    const std::vector<Case> cases = {
        {"climbs into them", Board("P7", 1000, 0, 30), {"nP7", "nP0", "nP1"}},
        {"drops out of them", Board("P7", 0, 0, 31), {"nP0", "nP1", "nP2"}},
        {"renamed among them", [] { auto p = Board("P1", 99, 99, 1); p.summary.nickname = "改"; return p; }(), {"nP0", "改", "nP2"}},
        {"a level board entry", Board("P9", 1, 1000, 32), {"nP0", "改", "nP2"}},
    };
    for (const auto& c : cases) {
        const auto before = boards.GetRankingView("P0", 3).lists;
        boards.Put({c.change});
        const auto after = boards.GetRankingView("P0", 3).lists;
        EXPECT_NE(before, after) << c.what;
        std::vector<std::string> names;
        for (const auto& item : after->byValue) names.push_back(item.nickname);
        EXPECT_EQ(names, c.top) << c.what;
    }
    EXPECT_EQ(boards.GetRankingView("P0", 3).lists->byLevel.at(0).nickname, "nP9");
}

}  // namespace

#include "net/Envelope.h"
#include "server/SignedRanking.h"

namespace {

// The writer's answers are the bytes of the whole answer signed the plain way, for known and unknown
// players, through every kind of change; a player's kept part is used only while the boards are
// unchanged, and an unchanged Put (the same player again) leaves them unchanged.
TEST(SignedRankingAnswers, SameBytesAsTheWholeAnswerAndKeptOnlyWhileNothingChanged) {
    const std::string key = "00112233445566778899AABBCCDDEEFF";
    PlayerBoards boards;
    // One writer lives through all the steps, so an answer kept in an earlier step could wrongly
    // turn up in a later one; the byte comparison would reveal it.
    SignedRankingWriter writer(key);
    std::vector<StoredPlayer> players;
    for (int i = 0; i < 10; ++i) players.push_back(Board("P" + std::to_string(i), 100 - i, 100 - i, i));
    boards.Put(players);
    const std::vector<std::string> askers = {"P0", "P5", "P9", "NEW", "NOBODY"};
    struct Step {
        const char* what;
        std::vector<StoredPlayer> change;
        bool changes;
    };
    // The steps build on each other. Putting P5 again with 95, 95 and order 5 repeats its first
    // entry exactly, so the generation must not move. The new name holds "&", "=" and "<", which
    // checks that both ways of writing the answer treat such characters alike.
    const std::vector<Step> steps = {
        {"nothing", {}, false},
        {"the same player again", {Board("P5", 95, 95, 5)}, false},
        {"below the first places", {Board("P8", 50, 50, 20)}, true},
        {"a newcomer", {Board("NEW", 10, 10, 21)}, true},
        {"into the first places", {Board("P9", 1000, 0, 22)}, true},
        {"a rename", {[] { auto p = Board("P1", 99, 99, 1); p.summary.nickname = "改名&=<"; return p; }()}, true},
    };
    for (const auto& step : steps) {
        const std::uint64_t before = boards.Generation();
        boards.Put(step.change);
        EXPECT_EQ(boards.Generation() != before, step.changes) << step.what;
        for (int round = 0; round < 2; ++round) {
            for (const auto& id : askers) {
                const std::uint64_t kept = writer.KeptAnswers();
                int asked = 0;
                // The callback runs only when the writer needs fresh data, so counting its calls
                // shows whether the boards were consulted.
                const std::string answer =
                    writer.Answer(id, boards.Generation(), [&] { ++asked; return boards.GetRankingView(id, 3); }).Join();
                EXPECT_EQ(answer, WriteResponse(boards.GetRanking(id, 3).ToJson(), key)) << step.what << " " << id;
                // Known players asked again at an unchanged count are answered from what was kept.
                const bool reused = writer.KeptAnswers() > kept;
                EXPECT_EQ(asked, reused ? 0 : 1) << step.what << " " << id;
                // In round 1 a known player's answer was kept by round 0. In round 0 it was kept
                // only if this step changed nothing and an earlier step had already asked, which
                // rules out the first step. Comparing addresses works because the loop takes the
                // steps by reference.
                const bool keptBefore = round == 1 || (!step.changes && &step != &steps.front());
                const bool known = boards.Find(id).has_value();  // the unknown share one entry, asked each time
                if (known && keptBefore) {
                    EXPECT_TRUE(reused) << step.what << " " << id << " round " << round;
                }
                if (!keptBefore || !known) {
                    EXPECT_FALSE(reused) << step.what << " " << id << " round " << round;
                }
            }
        }
    }
    // Without a change count (0) nothing is reused.
    const std::uint64_t kept = writer.KeptAnswers();
    // P0's answer was kept in the last round, so it would be reused here if 0 were treated like an
    // ordinary count.
    EXPECT_EQ(writer.Answer("P0", 0, [&] { return boards.GetRankingView("P0", 3); }).Join(),
              WriteResponse(boards.GetRanking("P0", 3).ToJson(), key));
    EXPECT_EQ(writer.KeptAnswers(), kept);
}

}  // namespace
