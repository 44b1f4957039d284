// The players in PostgreSQL, for several server instances sharing one database.
//
// Writes: the group-commit queue sends each batch as one pipelined transaction (BEGIN, a
// transaction-level advisory lock, one upsert per write, COMMIT) and puts the rows the upserts return
// into the memory copy before acknowledging. The lock makes write transactions commit one after the
// other, so the change numbers they draw from the sequence grow in commit order: a reader that has
// seen change n has seen every committed change below n.
//
// Reads: every instance keeps all players in a PlayerBoards copy, loaded at open and refreshed from
// the rows changed since the last refresh, every `refreshInterval` on its own connection. Every
// statement is parameterised.
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <unordered_map>
#include <vector>

#include "server/GroupCommit.h"
#include "server/PlayerBoards.h"
#include "server/PlayerStore.h"

namespace {

// Keys of the advisory locks: one serialises the schema migrations of instances starting together,
// the other the write transactions.
constexpr long long kMigrationLock = 0x466B4D31;  // "FkM1"
constexpr long long kWriteLock = 0x466B5731;      // "FkW1"
constexpr std::size_t kMaxBatch = 256;            // writes per pipelined transaction
constexpr int kRefreshRows = 20000;               // rows per refresh query

// The schema, one step per version; a database at version n gets steps n+1... at start.
const std::vector<const char*> kMigrations = {
    // 1: the players and the sequence that orders their changes.
    R"sql(
CREATE SEQUENCE players_order;
CREATE TABLE players(
    user_id text PRIMARY KEY,
    nickname text NOT NULL,
    sum_zhanli integer NOT NULL,
    battle_zhanli integer NOT NULL,
    pass_level integer NOT NULL,
    gold integer NOT NULL,
    create_date_time text NOT NULL,
    -- when the battle values / the levels passed were reached: ties go to the earlier
    value_order bigint NOT NULL,
    level_order bigint NOT NULL,
    -- the last change of the row, in commit order
    change_seq bigint NOT NULL
);
CREATE INDEX players_change ON players(change_seq);
)sql",
};

constexpr const char* kColumns =
    "user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time, value_order, level_order, "
    "change_seq";

const std::string kUpsert = std::string(R"sql(
WITH o AS (SELECT nextval('players_order') AS n)
INSERT INTO players(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time,
                    value_order, level_order, change_seq)
SELECT $1::text, $2::text, $3::integer, $4::integer, $5::integer, $6::integer, $7::text, o.n, o.n, o.n FROM o
ON CONFLICT (user_id) DO UPDATE SET
    nickname = CASE WHEN $8::boolean THEN players.nickname ELSE EXCLUDED.nickname END,
    value_order = CASE WHEN players.sum_zhanli = EXCLUDED.sum_zhanli AND players.battle_zhanli = EXCLUDED.battle_zhanli
                       THEN players.value_order ELSE EXCLUDED.value_order END,
    level_order = CASE WHEN players.pass_level = EXCLUDED.pass_level THEN players.level_order ELSE EXCLUDED.level_order END,
    sum_zhanli = EXCLUDED.sum_zhanli,
    battle_zhanli = EXCLUDED.battle_zhanli,
    pass_level = EXCLUDED.pass_level,
    gold = EXCLUDED.gold,
    create_date_time = EXCLUDED.create_date_time,
    change_seq = EXCLUDED.change_seq
RETURNING )sql") + kColumns;

const std::string kSetNickname = std::string(R"sql(
WITH o AS (SELECT nextval('players_order') AS n)
INSERT INTO players(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time,
                    value_order, level_order, change_seq)
SELECT $1::text, $2::text, 0, 0, 0, 0, '', o.n, o.n, o.n FROM o
ON CONFLICT (user_id) DO UPDATE SET nickname = EXCLUDED.nickname, change_seq = EXCLUDED.change_seq
RETURNING )sql") + kColumns;

const std::string kChangedSince =
    std::string("SELECT ") + kColumns + " FROM players WHERE change_seq > $1::bigint ORDER BY change_seq LIMIT $2::integer";

[[noreturn]] void Fail(const std::string& what, PGconn* connection) {
    std::string message = connection ? PQerrorMessage(connection) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    throw std::runtime_error("player database: " + what + ": " + message);
}

// A result, cleared when it goes.
class Result {
public:
    explicit Result(PGresult* result = nullptr) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result& operator=(Result&& other) noexcept {
        std::swap(result_, other.result_);
        return *this;
    }
    PGresult* get() const { return result_; }
    ExecStatusType Status() const { return PQresultStatus(result_); }
    int Rows() const { return PQntuples(result_); }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
    }
    std::int64_t Int(int row, int column) const { return std::stoll(PQgetvalue(result_, row, column)); }

private:
    PGresult* result_;
};

StoredPlayer ReadPlayer(const Result& r, int row) {
    StoredPlayer p;
    p.summary.userId = r.Text(row, 0);
    p.summary.nickname = r.Text(row, 1);
    p.summary.sumZhanLi = static_cast<std::int32_t>(r.Int(row, 2));
    p.summary.battleZhanLi = static_cast<std::int32_t>(r.Int(row, 3));
    p.summary.passLevel = static_cast<std::int32_t>(r.Int(row, 4));
    p.summary.gold = static_cast<std::int32_t>(r.Int(row, 5));
    p.summary.createDateTime = r.Text(row, 6);
    p.valueOrder = r.Int(row, 7);
    p.levelOrder = r.Int(row, 8);
    p.revision = r.Int(row, 9);
    return p;
}

// One connection and its prepared statements.
class Connection {
public:
    explicit Connection(const std::string& address) : connection_(PQconnectdb(address.c_str())) {
        if (!connection_ || PQstatus(connection_) != CONNECTION_OK) {
            // The message names the server, never the password.
            std::string message = connection_ ? PQerrorMessage(connection_) : "out of memory";
            PQfinish(connection_);
            connection_ = nullptr;
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            throw std::runtime_error("player database: cannot connect to PostgreSQL: " + message);
        }
        PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
        Exec("SET statement_timeout = '30s'");
    }
    ~Connection() { PQfinish(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGconn* get() const { return connection_; }

    Result Exec(const std::string& sql) {
        Result r(PQexec(connection_, sql.c_str()));
        if (r.Status() != PGRES_COMMAND_OK && r.Status() != PGRES_TUPLES_OK) Fail("statement failed", connection_);
        return r;
    }
    // A parameterised statement (texts, NULL for none).
    Result Exec(const std::string& sql, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        Result r(PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0));
        if (r.Status() != PGRES_COMMAND_OK && r.Status() != PGRES_TUPLES_OK) Fail("statement failed", connection_);
        return r;
    }
    void Prepare(const char* name, const std::string& sql) {
        Result r(PQprepare(connection_, name, sql.c_str(), 0, nullptr));
        if (r.Status() != PGRES_COMMAND_OK) Fail(std::string("prepare ") + name, connection_);
    }
    Result RunPrepared(const char* name, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        Result r(PQexecPrepared(connection_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
        if (r.Status() != PGRES_COMMAND_OK && r.Status() != PGRES_TUPLES_OK) Fail(name, connection_);
        return r;
    }
    // After a lost connection: connect again (the prepared statements are gone with it).
    bool Reset() {
        if (PQstatus(connection_) == CONNECTION_OK) return false;
        PQreset(connection_);
        return PQstatus(connection_) == CONNECTION_OK;
    }

private:
    PGconn* connection_;
};

void Migrate(Connection& c) {
    c.Exec("SELECT pg_advisory_lock($1::bigint)", {std::to_string(kMigrationLock)});
    try {
        c.Exec("CREATE TABLE IF NOT EXISTS frostknight_schema(version integer NOT NULL)");
        Result current = c.Exec("SELECT version FROM frostknight_schema");
        int version = 0;
        if (current.Rows() == 0) c.Exec("INSERT INTO frostknight_schema(version) VALUES (0)");
        else version = static_cast<int>(current.Int(0, 0));
        if (version > static_cast<int>(kMigrations.size()))
            throw std::runtime_error("player database: its schema version " + std::to_string(version) +
                                     " is newer than this server knows (" + std::to_string(kMigrations.size()) + ")");
        for (int next = version + 1; next <= static_cast<int>(kMigrations.size()); ++next) {
            c.Exec("BEGIN");
            try {
                c.Exec(kMigrations[static_cast<std::size_t>(next - 1)]);
                c.Exec("UPDATE frostknight_schema SET version = $1::integer", {std::to_string(next)});
                c.Exec("COMMIT");
            } catch (...) {
                PQclear(PQexec(c.get(), "ROLLBACK"));
                throw;
            }
        }
    } catch (...) {
        PQclear(PQexec(c.get(), "SELECT pg_advisory_unlock_all()"));
        throw;
    }
    c.Exec("SELECT pg_advisory_unlock($1::bigint)", {std::to_string(kMigrationLock)});
}

class PostgresPlayerStore final : public PlayerStore {
public:
    PostgresPlayerStore(const std::string& address, std::chrono::milliseconds refreshInterval)
        : writer_(address), reader_(address), refreshInterval_(std::max(refreshInterval, std::chrono::milliseconds(10))) {
        Migrate(writer_);
        PrepareWriter();
        reader_.Prepare("changed_since", kChangedSince);
        Refresh();  // everything, before the first request
        refresher_ = std::thread([this] { RefreshLoop(); });
        queue_ = std::make_unique<GroupCommitQueue>([this](const std::vector<PendingWrite>& batch) { Commit(batch); },
                                                    kMaxBatch);
    }

    ~PostgresPlayerStore() override {
        queue_.reset();
        {
            std::lock_guard lock(refreshMutex_);
            stopping_ = true;
        }
        refreshWake_.notify_all();
        refresher_.join();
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

private:
    void PrepareWriter() {
        writer_.Prepare("upsert", kUpsert);
        writer_.Prepare("set_nickname", kSetNickname);
    }

    // On the queue's thread: the batch as one pipelined transaction.
    void Commit(const std::vector<PendingWrite>& batch) {
        if (writer_.Reset()) PrepareWriter();
        PGconn* c = writer_.get();
        if (PQenterPipelineMode(c) != 1) Fail("pipeline", c);
        const std::string lockKey = std::to_string(kWriteLock);
        auto send = [&](const char* sql, std::vector<const char*> values) {
            if (PQsendQueryParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0) != 1)
                Fail("send", c);
        };
        send("BEGIN", {});
        send("SELECT pg_advisory_xact_lock($1::bigint)", {lockKey.c_str()});
        std::vector<std::array<std::string, 8>> texts;
        texts.reserve(batch.size());
        for (const PendingWrite& pending : batch) {
            const PlayerWrite& w = pending.write;
            const PlayerSummary& s = w.summary;
            if (w.nicknameOnly) {
                const char* values[] = {s.userId.c_str(), s.nickname.c_str()};
                if (PQsendQueryPrepared(c, "set_nickname", 2, values, nullptr, nullptr, 0) != 1) Fail("send", c);
                continue;
            }
            texts.push_back({s.userId, s.nickname, std::to_string(s.sumZhanLi), std::to_string(s.battleZhanLi),
                             std::to_string(s.passLevel), std::to_string(s.gold), s.createDateTime,
                             w.keepNickname ? "true" : "false"});
            const auto& t = texts.back();
            const char* values[8];
            for (std::size_t i = 0; i < 8; ++i) values[i] = t[i].c_str();
            if (PQsendQueryPrepared(c, "upsert", 8, values, nullptr, nullptr, 0) != 1) Fail("send", c);
        }
        send("COMMIT", {});
        if (PQpipelineSync(c) != 1) Fail("sync", c);

        // One result (then a null) per statement, then the sync point.
        std::vector<StoredPlayer> players;
        players.reserve(batch.size());
        std::string failure;
        const std::size_t statements = batch.size() + 3;
        for (std::size_t i = 0; i < statements; ++i) {
            Result r(PQgetResult(c));
            if (!r.get()) {
                if (failure.empty()) failure = "missing result";
                break;
            }
            const ExecStatusType status = r.Status();
            if (status == PGRES_TUPLES_OK && i >= 2 && i < batch.size() + 2) {
                for (int row = 0; row < r.Rows(); ++row) players.push_back(ReadPlayer(r, row));
            } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.empty()) {
                const char* message = PQresultErrorMessage(r.get());
                failure = status == PGRES_PIPELINE_ABORTED ? "aborted" : (message ? message : "failed");
            }
            while (PGresult* extra = PQgetResult(c)) PQclear(extra);  // the null after each result
        }
        Result sync(PQgetResult(c));
        while (PGresult* extra = PQgetResult(c)) PQclear(extra);
        PQexitPipelineMode(c);
        if (!failure.empty()) {
            PQclear(PQexec(c, "ROLLBACK"));
            while (!failure.empty() && (failure.back() == '\n' || failure.back() == ' ')) failure.pop_back();
            throw std::runtime_error("player database: write failed: " + failure);
        }
        boards_.Put(players);
    }

    // Reads the rows changed since the last refresh (all of them the first time).
    void Refresh() {
        while (true) {
            Result r = reader_.RunPrepared("changed_since", {std::to_string(seen_), std::to_string(kRefreshRows)});
            std::vector<StoredPlayer> players;
            players.reserve(static_cast<std::size_t>(r.Rows()));
            for (int row = 0; row < r.Rows(); ++row) players.push_back(ReadPlayer(r, row));
            if (!players.empty()) seen_ = players.back().revision;
            boards_.Put(players);
            if (r.Rows() < kRefreshRows) return;
        }
    }

    void RefreshLoop() {
        std::unique_lock lock(refreshMutex_);
        while (!stopping_) {
            refreshWake_.wait_for(lock, refreshInterval_);
            if (stopping_) break;
            lock.unlock();
            try {
                if (reader_.Reset()) reader_.Prepare("changed_since", kChangedSince);
                Refresh();
            } catch (const std::exception&) {
                // the database is away: the copy stays as it is and the next round tries again
            }
            lock.lock();
        }
    }

    Connection writer_;  // the queue's thread
    Connection reader_;  // the refresher's thread
    const std::chrono::milliseconds refreshInterval_;
    std::int64_t seen_ = 0;  // the last change read by Refresh
    PlayerBoards boards_;

    std::mutex refreshMutex_;
    std::condition_variable refreshWake_;
    bool stopping_ = false;
    std::thread refresher_;

    std::unique_ptr<GroupCommitQueue> queue_;
};

}  // namespace

std::unique_ptr<PlayerStore> OpenPostgresPlayerStore(const std::string& address, std::chrono::milliseconds refreshInterval) {
    return std::make_unique<PostgresPlayerStore>(address, refreshInterval);
}
