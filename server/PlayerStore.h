// Where the server keeps the players' summaries and builds the leaderboards from them.
//
// Implementations are safe to call from many threads at once: SQLite for one machine, PostgreSQL for
// several instances sharing one database.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The first places of both leaderboards, shared and never changed once built (a change of the boards
// builds new lists).
struct RankingLists {
    std::vector<RankingDataItem> byValue;
    std::vector<PassLevelRankingDataItem> byLevel;
};

// A leaderboard answer without copying the lists.
struct RankingView {
    std::shared_ptr<const RankingLists> lists;
    // The stores' change count when the view was taken (0: the store counts none); see
    // PlayerStore::RankingGeneration.
    std::uint64_t generation = 0;
    std::int32_t selfRank = -1;
    std::int32_t selfSumZhanLi = 0;
    std::int32_t selfBattleZhanLi = 0;
    std::int32_t selfPassLevelRank = -1;
    std::int32_t selfPassLevel = 0;
};

class PlayerStore {
public:
    // Called once a write is committed (nullptr) or has failed; possibly on another thread.
    using WriteDone = std::function<void(std::exception_ptr failure)>;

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

    // The same as GetRanking with the lists shared; by default built from GetRanking.
    virtual RankingView GetRankingView(const std::string& userId, int count) {
        RankingDataResponse r = GetRanking(userId, count);
        auto lists = std::make_shared<RankingLists>();
        lists->byValue = std::move(r.rankingDataItems);
        lists->byLevel = std::move(r.passLevelRankingDataItems);
        return {std::move(lists), 0, r.selfRank, r.selfSumZhanLi, r.selfBattleZhanLi, r.selfPassLevelRank, r.selfPassLevel};
    }

    // A count that grows with every change of the leaderboards (any player's places or values), read
    // without waiting: while it stays the same, every view stays the same. A write is counted before
    // it is acknowledged. 0: the store counts no changes (its views must not be reused).
    virtual std::uint64_t RankingGeneration() const { return 0; }

    // The same writes without waiting: `done` runs once the write is committed. Stores that group
    // writes into shared transactions override these; by default they call the waiting forms.
    virtual void SavePlayerAsync(const PlayerSummary& summary, bool keepNickname, WriteDone done) {
        std::exception_ptr failure;
        try {
            SavePlayer(summary, keepNickname);
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
    }
    virtual void SetNicknameAsync(const std::string& userId, const std::string& nickname, WriteDone done) {
        std::exception_ptr failure;
        try {
            SetNickname(userId, nickname);
        } catch (...) {
            failure = std::current_exception();
        }
        done(failure);
    }
};

// SQLite in WAL mode (synchronous=NORMAL) with prepared statements only. Writes that arrive while
// another commits are committed together in one transaction (a write returns once committed); the
// leaderboards are answered from an in-memory copy loaded at open, with order-statistics trees for
// the own places, so reads never wait for the disk. Throws std::runtime_error when the database cannot
// be opened or a write fails.
std::unique_ptr<PlayerStore> OpenSqlitePlayerStore(const std::filesystem::path& databaseFile);

// PostgreSQL at `address` ("postgresql://user@host:port/database?..."), through parameterised
// statements only. Creates or migrates the schema (versioned) at open; writes are upserts grouped
// into shared transactions; each instance keeps a copy of the leaderboards that it refreshes from the
// database at least every `refreshInterval`, so instances sharing one database agree within it.
// Throws std::runtime_error (never showing the address, which may hold a password).
std::unique_ptr<PlayerStore> OpenPostgresPlayerStore(const std::string& address,
                                                     std::chrono::milliseconds refreshInterval = std::chrono::milliseconds(250));
