/*
 * Keeps player summaries in an SQLite table and answers lookups and rankings from a memory copy of
 * it. The constructor creates the table, loads its rows into boards_, then starts the checkpoint
 * thread and the write queue. Writes are queued; Commit stores a batch in one transaction and
 * hands the changed players to boards_ once that has succeeded, so readers see committed data. The
 * SQL and ApplyPlayerWrite each work out the new row, one for the file and one for memory, and
 * have to agree, because the next start rebuilds memory from the file.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <thread>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "server/GroupCommit.h"
#include "server/PlayerBoards.h"
#include "server/PlayerStore.h"

namespace {

// Ties are stored negated so that the larger number is the earlier one: order 3 is stored as -3
// and beats order 7, stored as -7. An existing table is left as it is.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
    user_id TEXT NOT NULL PRIMARY KEY,
    nickname TEXT NOT NULL,
    sum_zhanli INTEGER NOT NULL,
    battle_zhanli INTEGER NOT NULL,
    pass_level INTEGER NOT NULL,
    gold INTEGER NOT NULL,
    create_date_time TEXT NOT NULL,
    -- minus the order in which the battle values / the levels passed were reached: ties go to the
    -- player who got there first
    sum_tie INTEGER NOT NULL,
    pass_tie INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// ?8 is the new tie and fills both tie columns of a new row. For a known player each tie changes
// only along with its own values: a save with a new pass_level but the same two battle values
// renews pass_tie and keeps sum_tie, so repeating a result does not cost the player their place.
// The right-hand sides read the row as it was before the update, so the order of the assignments
// does not matter.
constexpr const char* kUpsert = R"sql(
INSERT INTO players(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time,
                    sum_tie, pass_tie)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)
ON CONFLICT(user_id) DO UPDATE SET
    nickname = CASE WHEN ?9 THEN players.nickname ELSE excluded.nickname END,
    sum_tie = CASE WHEN players.sum_zhanli = excluded.sum_zhanli AND players.battle_zhanli = excluded.battle_zhanli
                   THEN players.sum_tie ELSE excluded.sum_tie END,
    pass_tie = CASE WHEN players.pass_level = excluded.pass_level THEN players.pass_tie ELSE excluded.pass_tie END,
    sum_zhanli = excluded.sum_zhanli,
    battle_zhanli = excluded.battle_zhanli,
    pass_level = excluded.pass_level,
    gold = excluded.gold,
    create_date_time = excluded.create_date_time
)sql";

constexpr const char* kSetNickname = R"sql(
INSERT INTO players(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time,
                    sum_tie, pass_tie)
VALUES(?1, ?2, 0, 0, 0, 0, '', ?3, ?3)
ON CONFLICT(user_id) DO UPDATE SET nickname = excluded.nickname
)sql";


[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error("player database: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A prepared statement kept for reuse: Begin, then Bind, then Step or Run. SQLite refuses to bind
// while an earlier run is still open, which is why Begin resets first, also after a run that
// failed.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            Fail(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Resets and clears the bindings on every use.
    Statement& Begin() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return *this;
    }
    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the string need not outlive this
        // call. Parameters count from 1, result columns from 0.
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, "step");
    }
    void Run() {
        while (Step()) {
        }
        sqlite3_reset(stmt_);
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        // The text is fetched before its length, so that the length is that of this UTF-8 form. A
        // NULL column becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    void Done() { sqlite3_reset(stmt_); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail(db_, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// NOMUTEX turns off SQLite's own locking of the connection, so it may serve one thread at a time.
// The checkpoint thread therefore opens a second one instead of sharing the writer's.
class Connection {
public:
    explicit Connection(const std::filesystem::path& file) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open can still hand out a handle that has to be closed. The message is
            // copied first, since it belongs to the handle.
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("player database " + file.string() + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        // With the write-ahead log, NORMAL skips the sync at each commit: a power loss may take
        // back the latest commits but leaves the database consistent.
        Exec("PRAGMA synchronous=NORMAL");
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("player database: " + message);
        }
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

constexpr const char* kLoadAll =
    "SELECT user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time, sum_tie, pass_tie "
    "FROM players";

// The store: SQLite holds the data, PlayerBoards the in-memory copy that answers the leaderboards.
// Writes go through the group-commit queue: its thread commits whatever queued up while the previous
// transaction ran, in one transaction, then puts the result into the memory copy and acknowledges.
class SqlitePlayerStore final : public PlayerStore {
public:
    // The order matters: statements can be prepared once the table exists, and Load must finish
    // before the queue starts, because Commit counts on from order_ and looks up earlier states in
    // boards_.
    explicit SqlitePlayerStore(const std::filesystem::path& file) : connection_(file) {
        connection_.Exec(kSchema);
        begin_ = std::make_unique<Statement>(connection_.db(), "BEGIN IMMEDIATE");
        commit_ = std::make_unique<Statement>(connection_.db(), "COMMIT");
        upsert_ = std::make_unique<Statement>(connection_.db(), kUpsert);
        setNickname_ = std::make_unique<Statement>(connection_.db(), kSetNickname);
        Load();
        // Checkpoints (copying the log back into the database, with an fsync) run on their own
        // connection and thread, so a commit never waits for one.
        connection_.Exec("PRAGMA wal_autocheckpoint=0");
        checkpointer_ = std::thread([this, file] { CheckpointLoop(file); });
        queue_ = std::make_unique<GroupCommitQueue>([this](const std::vector<PendingWrite>& batch) { Commit(batch); },
                                                    kMaxBatch);
    }

    ~SqlitePlayerStore() override {
        queue_.reset();  // commits what is queued
        {
            // Setting the flag under the mutex keeps the loop from checking it and then missing
            // the wake-up just before it waits.
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointWake_.notify_all();
        checkpointer_.join();
    }

    void SavePlayer(const PlayerSummary& summary, bool keepNickname) override {
        queue_->SubmitAndWait(PlayerWrite{summary, false, keepNickname});
    }
    void SetNickname(const std::string& userId, const std::string& nickname) override {
        queue_->SubmitAndWait(PlayerWrite{PlayerSummary{userId, nickname}, true, false});
    }
    void SavePlayerAsync(const PlayerSummary& summary, bool keepNickname, WriteDone done) override {
        queue_->Submit(PlayerWrite{summary, false, keepNickname}, std::move(done));
    }
    void SetNicknameAsync(const std::string& userId, const std::string& nickname, WriteDone done) override {
        queue_->Submit(PlayerWrite{PlayerSummary{userId, nickname}, true, false}, std::move(done));
    }

    std::optional<PlayerSummary> FindPlayer(const std::string& userId) override {
        auto found = boards_.Find(userId);
        if (!found) return std::nullopt;
        return found->summary;
    }

    RankingDataResponse GetRanking(const std::string& userId, int count) override {
        return boards_.GetRanking(userId, count);
    }
    RankingView GetRankingView(const std::string& userId, int count) override {
        return boards_.GetRankingView(userId, count);
    }
    std::uint64_t RankingGeneration() const override { return boards_.Generation(); }

private:
    static constexpr std::size_t kMaxBatch = 4096;

    void CheckpointLoop(const std::filesystem::path& file) {
        std::optional<Connection> connection;
        try {
            connection.emplace(file);
        } catch (const std::exception&) {
            return;  // the writer's connection then keeps the log; it is checkpointed when closed
        }
        std::unique_lock lock(checkpointMutex_);
        while (!stopping_) {
            // An early wake-up merely brings a checkpoint forward. The mutex is free during the
            // checkpoint, so the destructor can set stopping_ meanwhile, and the loop condition
            // sees it even if the notification found nobody waiting.
            checkpointWake_.wait_for(lock, std::chrono::milliseconds(500));
            if (stopping_) break;
            lock.unlock();
            // PASSIVE copies what it can without waiting for readers or the writer; a later round
            // takes up the rest.
            sqlite3_wal_checkpoint_v2(connection->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    void Load() {
        Statement all(connection_.db(), kLoadAll);
        all.Begin();
        std::vector<StoredPlayer> players;
        while (all.Step()) {
            StoredPlayer p;
            p.summary.userId = all.Text(0);
            p.summary.nickname = all.Text(1);
            p.summary.sumZhanLi = static_cast<std::int32_t>(all.Int(2));
            p.summary.battleZhanLi = static_cast<std::int32_t>(all.Int(3));
            p.summary.passLevel = static_cast<std::int32_t>(all.Int(4));
            p.summary.gold = static_cast<std::int32_t>(all.Int(5));
            p.summary.createDateTime = all.Text(6);
            p.valueOrder = -all.Int(7);
            p.levelOrder = -all.Int(8);
            // order_ must reach the highest order stored, or a later write could get a lower
            // number and win a tie wrongly. Stored ties of -5 and -9 give 9, so the next write
            // gets 10.
            order_ = std::max({order_, p.valueOrder, p.levelOrder});
            players.push_back(std::move(p));
        }
        all.Done();
        boards_.Put(players);
    }

    // On the queue's thread: writes the batch in one transaction, then puts the players it changed
    // into the memory copy. A player written twice in one batch sees its first write.
    void Commit(const std::vector<PendingWrite>& batch) {
        std::unordered_map<std::string, StoredPlayer> changed;
        std::int64_t order = order_;
        // IMMEDIATE takes the write lock now rather than at the first write. If this fails there
        // is no transaction to roll back, so it stands outside the try.
        begin_->Begin().Run();
        try {
            for (const PendingWrite& pending : batch) {
                const PlayerWrite& w = pending.write;
                // Each write takes a number, even one that changes no values, so gaps are normal.
                // With order_ at 10, a batch of three gets 11, 12 and 13, stored as -11, -12 and
                // -13.
                const std::int64_t tie = -(++order);
                if (w.nicknameOnly) {
                    setNickname_->Begin().Bind(1, w.summary.userId).Bind(2, w.summary.nickname).Bind(3, tie).Run();
                } else {
                    const PlayerSummary& s = w.summary;
                    upsert_->Begin()
                        .Bind(1, s.userId)
                        .Bind(2, s.nickname)
                        .Bind(3, std::int64_t{s.sumZhanLi})
                        .Bind(4, std::int64_t{s.battleZhanLi})
                        .Bind(5, std::int64_t{s.passLevel})
                        .Bind(6, std::int64_t{s.gold})
                        .Bind(7, s.createDateTime)
                        .Bind(8, tie)
                        .Bind(9, std::int64_t{w.keepNickname ? 1 : 0})
                        .Run();
                }
                const auto before = changed.find(w.summary.userId);
                StoredPlayer after = ApplyPlayerWrite(
                    before != changed.end() ? std::optional<StoredPlayer>(before->second) : boards_.Find(w.summary.userId),
                    w, order);
                changed.insert_or_assign(w.summary.userId, std::move(after));
            }
            commit_->Begin().Run();
        } catch (...) {
            // The result is ignored so that the error that caused the rollback is the one passed
            // on.
            sqlite3_exec(connection_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // Moved on only after the commit: a batch that was rolled back leaves order_ alone, and
        // its numbers are handed out again.
        order_ = order;
        std::vector<StoredPlayer> players;
        players.reserve(changed.size());
        for (auto& [id, p] : changed) players.push_back(std::move(p));
        boards_.Put(players);
    }

    // Declared before the statements and so destroyed after them: sqlite3_close refuses to close a
    // connection that still has prepared statements.
    Connection connection_;
    std::unique_ptr<Statement> begin_, commit_, upsert_, setNickname_;
    std::int64_t order_ = 0;  // the last order handed out (the queue's thread only, after Load)
    PlayerBoards boards_;

    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
    std::thread checkpointer_;

    std::unique_ptr<GroupCommitQueue> queue_;
};

}  // namespace

std::unique_ptr<PlayerStore> OpenSqlitePlayerStore(const std::filesystem::path& databaseFile) {
    return std::make_unique<SqlitePlayerStore>(databaseFile);
}
