// What every PlayerStore must do, whichever database holds the players: each check takes a function
// that opens the store afresh on the same data (so reopening can be checked too).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/PlayerStore.h"

namespace storecontract {

using Open = std::function<std::unique_ptr<PlayerStore>()>;

inline void KeepsSummariesNicknamesAndPlacesAcrossReopening(const Open& open) {
    {
        auto store = open();
        store->SavePlayer({"A", "甲", 10, 5, 3, 100, "2026-01-01T00:00:00"}, false);
        store->SavePlayer({"B", "乙", 20, 5, 1, 0, ""}, false);
        store->SavePlayer({"A", "改名被拒", 30, 5, 3, 150, "2026-01-01T00:00:00"}, true);
        store->SetNickname("C", "丙");
        const auto a = store->FindPlayer("A");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->nickname, "甲");
        EXPECT_EQ(a->sumZhanLi, 30);
        EXPECT_EQ(a->gold, 150);
        EXPECT_EQ(a->createDateTime, "2026-01-01T00:00:00");
        EXPECT_FALSE(store->FindPlayer("Z"));
    }
    auto store = open();
    const auto c = store->FindPlayer("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nickname, "丙");
    EXPECT_EQ(c->sumZhanLi, 0);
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

// Ties go to whoever reached the values first, also after reopening; unchanged values keep their
// place, changed ones arrive anew.
inline void TiesFollowTheArrivalOrderAcrossReopening(const Open& open) {
    {
        auto store = open();
        store->SavePlayer({"P1", "一", 100, 50, 7, 0, ""}, false);
        store->SavePlayer({"P2", "二", 100, 50, 7, 0, ""}, false);
        store->SavePlayer({"P1", "一", 100, 50, 7, 999, ""}, false);  // unchanged values: keeps its place
    }
    auto store = open();
    auto ranking = store->GetRanking("P2", 10);
    ASSERT_EQ(ranking.rankingDataItems.size(), 2u);
    EXPECT_EQ(ranking.rankingDataItems[0].nickname, "一");
    EXPECT_EQ(ranking.selfRank, 2);
    store->SavePlayer({"P1", "一", 101, 50, 8, 0, ""}, false);
    store->SavePlayer({"P1", "一", 100, 50, 7, 0, ""}, false);  // back again: now behind P2
    ranking = store->GetRanking("P1", 10);
    EXPECT_EQ(ranking.selfRank, 2);
    EXPECT_EQ(ranking.selfPassLevelRank, 2);
}

// Writes from many threads at once, some for the same player within one group: all are kept, the
// last write of each player wins.
inline void ConcurrentWritesAreAllKept(const Open& open) {
    auto store = open();
    constexpr int kThreads = 8, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string id = "T" + std::to_string(t) + "N" + std::to_string(i % 10);
                store->SavePlayer({id, "n", i, 0, i, 0, ""}, false);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < 10; ++n) {
            const auto p = store->FindPlayer("T" + std::to_string(t) + "N" + std::to_string(n));
            ASSERT_TRUE(p);
            EXPECT_EQ(p->sumZhanLi, kEach - 10 + n);
        }
    }
    EXPECT_EQ(store->GetRanking("T0N0", 1000).rankingDataItems.size(), static_cast<std::size_t>(kThreads * 10));
}

// Texts come back as they were given, whatever characters they hold.
inline void TextsComeBackAsTheyWere(const Open& open) {
    const std::string name = "a\"b\\c{d},e NULL 'x';--\xF0\x9F\x98\x80";
    const std::string time = "2026-01-01T00:00:00.123";
    open()->SavePlayer({"Q", name, 1, 2, 3, 4, time}, false);
    const auto p = open()->FindPlayer("Q");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nickname, name);
    EXPECT_EQ(p->createDateTime, time);
    EXPECT_EQ(open()->GetRanking("Q", 1).rankingDataItems.at(0).nickname, name);
}

// Writes queued together (one transaction) apply in the order they were made, also for one player.
inline void WritesQueuedTogetherApplyInOrder(const Open& open) {
    auto store = open();
    std::mutex mutex;
    std::condition_variable done;
    int left = 5;
    auto count = [&](std::exception_ptr failure) {
        EXPECT_FALSE(failure);
        std::lock_guard lock(mutex);
        if (--left == 0) done.notify_all();
    };
    store->SavePlayerAsync({"A", "一", 10, 1, 1, 0, ""}, false, count);
    store->SetNicknameAsync("A", "二", count);
    store->SavePlayerAsync({"A", "被拒", 20, 1, 1, 5, ""}, true, count);  // keeps "二"
    store->SetNicknameAsync("B", "乙", count);                             // a new player
    store->SavePlayerAsync({"B", "乙", 20, 1, 2, 0, ""}, false, count);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return left == 0; }));
    }
    const auto a = store->FindPlayer("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->nickname, "二");
    EXPECT_EQ(a->sumZhanLi, 20);
    EXPECT_EQ(a->gold, 5);
    // Equal battle values: A reached 20 before B did.
    const auto ranking = store->GetRanking("B", 10);
    ASSERT_EQ(ranking.rankingDataItems.size(), 2u);
    EXPECT_EQ(ranking.rankingDataItems[0].nickname, "二");
    EXPECT_EQ(ranking.selfRank, 2);
    EXPECT_EQ(ranking.selfPassLevelRank, 1);
}

}  // namespace storecontract
