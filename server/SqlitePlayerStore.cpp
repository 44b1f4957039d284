#include <sqlite3.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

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

#include "server/PlayerStore.h"

namespace {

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

class Connection {
public:
    explicit Connection(const std::filesystem::path& file) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("player database " + file.string() + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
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

// Battle-value board order: higher values first, then the earlier arrival.
struct ValueKey {
    std::int32_t sum;
    std::int32_t battle;
    std::int64_t order;
};
struct ValueAhead {
    bool operator()(const ValueKey& a, const ValueKey& b) const {
        if (a.sum != b.sum) return a.sum > b.sum;
        if (a.battle != b.battle) return a.battle > b.battle;
        return a.order < b.order;
    }
};
struct LevelKey {
    std::int32_t level;
    std::int64_t order;
};
struct LevelAhead {
    bool operator()(const LevelKey& a, const LevelKey& b) const {
        if (a.level != b.level) return a.level > b.level;
        return a.order < b.order;
    }
};

struct Player {
    PlayerSummary summary;
    std::int64_t valueOrder = 0;  // when the current battle values were reached
    std::int64_t levelOrder = 0;  // when the current level count was reached
    ValueKey Value() const { return {summary.sumZhanLi, summary.battleZhanLi, valueOrder}; }
    LevelKey Level() const { return {summary.passLevel, levelOrder}; }
};

template <class Key, class Ahead>
using Board = __gnu_pbds::tree<Key, const Player*, Ahead, __gnu_pbds::rb_tree_tag,
                               __gnu_pbds::tree_order_statistics_node_update>;

// One write waiting for its commit.
struct Write {
    PlayerSummary summary;
    bool nicknameOnly = false;  // a nickname change
    bool keepNickname = false;
};

// Writes committed together.
struct Batch {
    std::vector<Write> writes;
    bool done = false;
    std::string failure;
};

// The store: SQLite holds the data, an in-memory copy with order-statistics trees answers the
// leaderboards. Writes that arrive while a commit runs are committed together in the next
// transaction, then applied to the memory copy; a write returns once its transaction committed.
class SqlitePlayerStore final : public PlayerStore {
public:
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
    }

    ~SqlitePlayerStore() override {
        {
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointWake_.notify_all();
        checkpointer_.join();
    }

    void SavePlayer(const PlayerSummary& summary, bool keepNickname) override {
        Write write;
        write.summary = summary;
        write.keepNickname = keepNickname;
        Submit(std::move(write));
    }

    void SetNickname(const std::string& userId, const std::string& nickname) override {
        Write write;
        write.summary.userId = userId;
        write.summary.nickname = nickname;
        write.nicknameOnly = true;
        Submit(std::move(write));
    }

    std::optional<PlayerSummary> FindPlayer(const std::string& userId) override {
        std::lock_guard lock(dataMutex_);
        const auto it = players_.find(userId);
        if (it == players_.end()) return std::nullopt;
        return it->second.summary;
    }

    RankingDataResponse GetRanking(const std::string& userId, int count) override {
        RankingDataResponse response;
        const auto limit = static_cast<std::size_t>(std::max(0, count));
        std::shared_ptr<const TopLists> top;
        {
            std::lock_guard lock(dataMutex_);
            if (!top_ || top_->limit != limit) top_ = BuildTop(limit);
            top = top_;
            FillSelf(userId, response);
        }
        // The lists are copied outside the lock; a commit replaces top_ rather than changing it.
        response.rankingDataItems = top->byValue;
        response.passLevelRankingDataItems = top->byLevel;
        return response;
    }

private:
    // The first places of both boards, rebuilt after every commit once somebody asked for them.
    struct TopLists {
        std::size_t limit = 0;
        std::vector<RankingDataItem> byValue;
        std::vector<PassLevelRankingDataItem> byLevel;
    };

    // Under dataMutex_.
    std::shared_ptr<const TopLists> BuildTop(std::size_t limit) const {
        auto top = std::make_shared<TopLists>();
        top->limit = limit;
        top->byValue.reserve(std::min(limit, players_.size()));
        top->byLevel.reserve(std::min(limit, players_.size()));
        for (auto it = byValue_.begin(); it != byValue_.end() && top->byValue.size() < limit; ++it) {
            const PlayerSummary& s = it->second->summary;
            top->byValue.emplace_back(s.nickname, s.sumZhanLi, s.battleZhanLi);
        }
        for (auto it = byLevel_.begin(); it != byLevel_.end() && top->byLevel.size() < limit; ++it) {
            const PlayerSummary& s = it->second->summary;
            top->byLevel.emplace_back(s.nickname, s.passLevel);
        }
        return top;
    }

    // Under dataMutex_.
    void FillSelf(const std::string& userId, RankingDataResponse& response) const {
        const auto self = players_.find(userId);
        if (self == players_.end()) return;
        const Player& p = self->second;
        response.selfRank = static_cast<std::int32_t>(byValue_.order_of_key(p.Value()) + 1);
        response.selfSumZhanLi = p.summary.sumZhanLi;
        response.selfBattleZhanLi = p.summary.battleZhanLi;
        response.selfPassLevelRank = static_cast<std::int32_t>(byLevel_.order_of_key(p.Level()) + 1);
        response.selfPassLevel = p.summary.passLevel;
    }

    void CheckpointLoop(const std::filesystem::path& file) {
        std::optional<Connection> connection;
        try {
            connection.emplace(file);
        } catch (const std::exception&) {
            return;  // the writer's connection then keeps the log; it is checkpointed when closed
        }
        std::unique_lock lock(checkpointMutex_);
        while (!stopping_) {
            checkpointWake_.wait_for(lock, std::chrono::milliseconds(500));
            if (stopping_) break;
            lock.unlock();
            sqlite3_wal_checkpoint_v2(connection->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    void Load() {
        Statement all(connection_.db(), kLoadAll);
        all.Begin();
        while (all.Step()) {
            Player p;
            p.summary.userId = all.Text(0);
            p.summary.nickname = all.Text(1);
            p.summary.sumZhanLi = static_cast<std::int32_t>(all.Int(2));
            p.summary.battleZhanLi = static_cast<std::int32_t>(all.Int(3));
            p.summary.passLevel = static_cast<std::int32_t>(all.Int(4));
            p.summary.gold = static_cast<std::int32_t>(all.Int(5));
            p.summary.createDateTime = all.Text(6);
            p.valueOrder = -all.Int(7);
            p.levelOrder = -all.Int(8);
            order_ = std::max({order_, p.valueOrder, p.levelOrder});
            auto [it, inserted] = players_.emplace(p.summary.userId, std::move(p));
            if (inserted) Index(it->second);
        }
        all.Done();
    }

    void Index(const Player& p) {
        byValue_.insert({p.Value(), &p});
        byLevel_.insert({p.Level(), &p});
    }
    void Unindex(const Player& p) {
        byValue_.erase(p.Value());
        byLevel_.erase(p.Level());
    }

    // Group commit: a write joins the pending batch. When no commit is running, its writer commits
    // the whole pending batch; otherwise it waits for the running commit to end and looks again, so a
    // write committed by another writer returns as soon as that commit is done.
    void Submit(Write write) {
        std::unique_lock lock(queueMutex_);
        if (!pending_) pending_ = std::make_shared<Batch>();
        const std::shared_ptr<Batch> mine = pending_;
        mine->writes.push_back(std::move(write));
        while (!mine->done) {
            if (committing_) {
                commitEnded_.wait(lock);
                continue;
            }
            committing_ = true;
            const std::shared_ptr<Batch> batch = std::move(pending_);
            pending_.reset();
            lock.unlock();
            std::string failure;
            try {
                Commit(batch->writes);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            lock.lock();
            batch->failure = std::move(failure);
            batch->done = true;
            committing_ = false;
            commitEnded_.notify_all();
        }
        if (!mine->failure.empty()) throw std::runtime_error(mine->failure);
    }

    // Writes the batch in one transaction, then applies it to the memory copy.
    void Commit(const std::vector<Write>& batch) {
        std::vector<std::int64_t> orders;
        orders.reserve(batch.size());
        std::int64_t order = order_;
        begin_->Begin().Run();
        try {
            for (const Write& w : batch) {
                const std::int64_t tie = -(++order);
                orders.push_back(order);
                if (w.nicknameOnly) {
                    setNickname_->Begin().Bind(1, w.summary.userId).Bind(2, w.summary.nickname).Bind(3, tie).Run();
                    continue;
                }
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
            commit_->Begin().Run();
        } catch (...) {
            sqlite3_exec(connection_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        order_ = order;

        std::lock_guard data(dataMutex_);
        for (std::size_t i = 0; i < batch.size(); ++i) Apply(batch[i], orders[i]);
        if (top_) top_ = BuildTop(top_->limit);
    }

    // The same change as the statements above, on the memory copy.
    void Apply(const Write& w, std::int64_t order) {
        auto it = players_.find(w.summary.userId);
        if (it == players_.end()) {
            Player p;
            p.summary = w.summary;
            if (w.nicknameOnly) p.summary = PlayerSummary{w.summary.userId, w.summary.nickname};
            p.valueOrder = order;
            p.levelOrder = order;
            auto inserted = players_.emplace(p.summary.userId, std::move(p)).first;
            Index(inserted->second);
            return;
        }
        Player& p = it->second;
        Unindex(p);
        if (w.nicknameOnly) {
            p.summary.nickname = w.summary.nickname;
        } else {
            const PlayerSummary& s = w.summary;
            if (p.summary.sumZhanLi != s.sumZhanLi || p.summary.battleZhanLi != s.battleZhanLi) p.valueOrder = order;
            if (p.summary.passLevel != s.passLevel) p.levelOrder = order;
            const std::string nickname = p.summary.nickname;
            p.summary = s;
            if (w.keepNickname) p.summary.nickname = nickname;
        }
        Index(p);
    }

    Connection connection_;
    std::unique_ptr<Statement> begin_, commit_, upsert_, setNickname_;
    std::int64_t order_ = 0;  // the last order handed out

    std::mutex dataMutex_;  // the memory copy; held briefly (no reader/writer lock: it could starve commits)
    std::unordered_map<std::string, Player> players_;
    Board<ValueKey, ValueAhead> byValue_;
    Board<LevelKey, LevelAhead> byLevel_;
    std::shared_ptr<const TopLists> top_;

    std::mutex queueMutex_;
    std::condition_variable commitEnded_;
    bool committing_ = false;         // a writer is committing (it alone uses the statements and order_)
    std::shared_ptr<Batch> pending_;  // the writes queued since the last commit began

    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<PlayerStore> OpenSqlitePlayerStore(const std::filesystem::path& databaseFile) {
    return std::make_unique<SqlitePlayerStore>(databaseFile);
}
