#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "PostgresCluster.h"
#include "ServerTestSupport.h"
#include "StoreContract.h"
#include "server/PlayerStore.h"

extern fktest::PostgresCluster* gCluster;

namespace {

using namespace std::chrono_literals;

storecontract::Open OnFreshDatabase() {
    const std::string address = gCluster->CreateDatabase();
    return [address] { return OpenPostgresPlayerStore(address); };
}

TEST(PostgresStore, KeepsSummariesNicknamesAndPlacesAcrossReopening) {
    storecontract::KeepsSummariesNicknamesAndPlacesAcrossReopening(OnFreshDatabase());
}

TEST(PostgresStore, TiesFollowTheArrivalOrderAcrossReopening) {
    storecontract::TiesFollowTheArrivalOrderAcrossReopening(OnFreshDatabase());
}

TEST(PostgresStore, TextsComeBackAsTheyWere) { storecontract::TextsComeBackAsTheyWere(OnFreshDatabase()); }

TEST(PostgresStore, WritesQueuedTogetherApplyInOrder) {
    storecontract::WritesQueuedTogetherApplyInOrder(OnFreshDatabase());
}

TEST(PostgresStore, ConcurrentWritesAreAllKept) { storecontract::ConcurrentWritesAreAllKept(OnFreshDatabase()); }

// Runs one statement on the database; its first value.
std::string Query(const std::string& address, const std::string& sql) {
    PGconn* c = PQconnectdb(address.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) value = "error";
    PQclear(r);
    PQfinish(c);
    return value;
}

TEST(PostgresStore, TheSchemaIsVersionedAndANewerOneIsRefused) {
    const std::string address = gCluster->CreateDatabase();
    OpenPostgresPlayerStore(address)->SavePlayer({"A", "甲", 1, 1, 1, 0, ""}, false);
    EXPECT_EQ(Query(address, "SELECT version FROM frostknight_schema"), "1");
    // Opening again migrates nothing and keeps the players.
    EXPECT_TRUE(OpenPostgresPlayerStore(address)->FindPlayer("A"));
    EXPECT_EQ(Query(address, "SELECT count(*) FROM frostknight_schema"), "1");

    Query(address, "UPDATE frostknight_schema SET version = 99");
    try {
        OpenPostgresPlayerStore(address);
        ADD_FAILURE() << "a schema from a newer server was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(PostgresStore, AnUnreachableDatabaseStopsTheStartWithoutShowingThePassword) {
    try {
        OpenPostgresPlayerStore("postgresql://fk:s3cret-word@127.0.0.1:1/none?connect_timeout=2");
        ADD_FAILURE() << "opened a store on a closed port";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("cannot connect"), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret-word"), std::string::npos) << message;
    }
}

// The database goes away and comes back: writes fail while it is away (never reported as stored) and
// succeed again afterwards; the copy catches up with what was stored meanwhile by another store.
TEST(PostgresStore, ReconnectsAfterTheDatabaseRestarted) {
    const std::string address = gCluster->CreateDatabase();
    auto store = OpenPostgresPlayerStore(address, 50ms);
    store->SavePlayer({"A", "甲", 1, 1, 1, 0, ""}, false);
    gCluster->Restart();
    bool stored = false;
    for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
        try {
            store->SavePlayer({"B", "乙", 2, 2, 2, 0, ""}, false);
            stored = true;
        } catch (const std::runtime_error&) {
            // the first write after the restart finds the old connection gone
        }
    }
    ASSERT_TRUE(stored);
    OpenPostgresPlayerStore(address)->SavePlayer({"C", "丙", 3, 3, 3, 0, ""}, false);
    bool seen = false;
    for (const auto until = std::chrono::steady_clock::now() + 2s; !seen && std::chrono::steady_clock::now() < until;) {
        seen = store->FindPlayer("C").has_value();
        if (!seen) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(seen) << "the refreshed copy did not catch up after the restart";
    EXPECT_EQ(store->GetRanking("A", 10).rankingDataItems.size(), 3u);
}

// Two servers on one database: what one stores, the other shows within a second.
TEST(PostgresServers, TwoInstancesShowTheSameLeaderboardWithinASecond) {
    ServerSettings settings = TestSettings();
    settings.database = gCluster->CreateDatabase();
    RunningServer a(settings), b(settings);
    const std::string id = "0123456789ABCDEF0123456789ABCDEF";
    ASSERT_TRUE(a.Upload(id, "甲方", 500, 100, 9));
    ASSERT_TRUE(a.Upload("FEDCBA9876543210FEDCBA9876543210", "乙方", 700, 100, 3));

    const auto start = std::chrono::steady_clock::now();
    std::optional<RankingDataResponse> seen;
    while (std::chrono::steady_clock::now() - start < 1s) {
        seen = b.Ranking(id);
        if (seen && seen->rankingDataItems.size() == 2) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->rankingDataItems.size(), 2u) << "the second instance did not see the uploads within a second";
    EXPECT_EQ(seen->rankingDataItems[0], RankingDataItem("乙方", 700, 100));
    EXPECT_EQ(seen->selfRank, 2);
    EXPECT_EQ(seen->selfPassLevelRank, 1);
    // Both answer the same leaderboard.
    EXPECT_EQ(a.Ranking(id)->ToJson(), seen->ToJson());

    // A nickname changed through the second shows on the first.
    ChangeNicknameRequest change;
    change.userId = id;
    change.nickname = "改名";
    ASSERT_TRUE(b.Send(enRequestType::ChangeNickname, change));
    bool renamed = false;
    for (const auto until = std::chrono::steady_clock::now() + 1s; !renamed && std::chrono::steady_clock::now() < until;) {
        const auto r = a.Ranking(id);
        renamed = r && r->rankingDataItems.size() == 2 && r->rankingDataItems[1].nickname == "改名";
        if (!renamed) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(renamed);
}

}  // namespace
