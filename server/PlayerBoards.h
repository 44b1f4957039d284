// The players' summaries in memory with both leaderboards, as every store keeps them: order-statistics
// trees give a player's own places in O(log n), and the first places are built once per change and
// shared by the readers. Thread-safe; the stores put what their database committed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/PlayerStore.h"

// A player with the order in which the current values were reached (lower: earlier), which breaks
// ties on both boards.
struct StoredPlayer {
    PlayerSummary summary;
    std::int64_t valueOrder = 0;  // when the current battle values were reached
    std::int64_t levelOrder = 0;  // when the current level count was reached
    // Database stores that re-read changes put a row only over an older one (0: always replaces).
    std::int64_t revision = 0;
};

// One write as the stores apply it.
struct PlayerWrite {
    PlayerSummary summary;
    bool nicknameOnly = false;  // a nickname change (other values untouched; zero for a new player)
    bool keepNickname = false;  // an upload whose nickname was refused: the stored one stays
};

// The player after `write`, given the player before it (if any) and the order the write got: new
// values reached count from `order`, unchanged ones keep their order.
StoredPlayer ApplyPlayerWrite(const std::optional<StoredPlayer>& before, const PlayerWrite& write, std::int64_t order);

class PlayerBoards {
public:
    PlayerBoards();
    ~PlayerBoards();
    PlayerBoards(const PlayerBoards&) = delete;
    PlayerBoards& operator=(const PlayerBoards&) = delete;

    // Inserts or replaces the players (by user id); a player held with a higher revision stays.
    // Counts a change (Generation) when any player differs afterwards.
    void Put(const std::vector<StoredPlayer>& players);
    // The number of Puts that changed a player (from 1); a view carries the count it was taken at.
    std::uint64_t Generation() const;
    std::optional<StoredPlayer> Find(const std::string& userId) const;
    std::size_t Size() const;

    // The first `count` places of both boards and the player's own places and values.
    RankingDataResponse GetRanking(const std::string& userId, int count) const;
    RankingView GetRankingView(const std::string& userId, int count) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};
