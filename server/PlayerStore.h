// Where the server keeps the players' summaries and builds the leaderboards from them.
//
// Implementations are safe to call from many threads at once. SqlitePlayerStore is the one in use;
// a store for a database server implements the same interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "net/Messages.h"

struct PlayerSummary {
    std::string userId;
    std::string nickname;
    std::int32_t sumZhanLi = 0;
    std::int32_t battleZhanLi = 0;
    std::int32_t passLevel = 0;
    std::int32_t gold = 0;
    std::string createDateTime;  // as the game sent it
};

class PlayerStore {
public:
    virtual ~PlayerStore() = default;

    // Inserts or updates the player's summary. With keepNickname the stored nickname stays (a new
    // player then gets `summary.nickname` all the same).
    virtual void SavePlayer(const PlayerSummary& summary, bool keepNickname) = 0;

    // Sets the nickname, creating the player with zero values when unknown.
    virtual void SetNickname(const std::string& userId, const std::string& nickname) = 0;

    virtual std::optional<PlayerSummary> FindPlayer(const std::string& userId) = 0;

    // The first `count` places of both leaderboards and the player's own places and values.
    //
    // Battle-value board: higher sumZhanLi first, then higher battleZhanLi, then whoever reached those
    // values first. Levels board: higher passLevel first, then whoever reached it first. Own places
    // are 1-based and -1 for an unknown player.
    virtual RankingDataResponse GetRanking(const std::string& userId, int count) = 0;
};

// SQLite in WAL mode (synchronous=NORMAL) with prepared statements only. Writes that arrive while
// another commits are committed together in one transaction (a write returns once committed); the
// leaderboards are answered from an in-memory copy loaded at open, with order-statistics trees for
// the own places, so reads never wait for the disk. Throws std::runtime_error when the database cannot
// be opened or a write fails.
std::unique_ptr<PlayerStore> OpenSqlitePlayerStore(const std::filesystem::path& databaseFile);
