// The players in PostgreSQL, for several server instances sharing one database.
//
// Writes: the group-commit queue sends each batch as one transaction (BEGIN, a transaction-level
// advisory lock, one statement per round of distinct players carrying the writes as array parameters,
// COMMIT) and puts the rows the statements return into the memory copy before
// acknowledging. The lock makes write transactions commit one after the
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
constexpr std::size_t kMaxBatch = 2048;           // writes per transaction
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

// One round of a batch (each player at most once): the writes as arrays with the numbers they drew
// from the sequence; players already stored are updated, the others inserted (both see the table as
// it was before the statement, and the write lock keeps other writers out).
const std::string kWriteRound = std::string(R"sql(
WITH i AS MATERIALIZED (
    SELECT * FROM unnest($1::text[], $2::text[], $3::integer[], $4::integer[], $5::integer[], $6::integer[],
                         $7::text[], $8::boolean[], $9::boolean[], $10::bigint[])
        AS t(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time, keep_nickname,
             nickname_only, n)
),
updated AS (
    UPDATE players p SET
        nickname = CASE WHEN i.keep_nickname AND NOT i.nickname_only THEN p.nickname ELSE i.nickname END,
        value_order = CASE WHEN i.nickname_only OR (p.sum_zhanli = i.sum_zhanli AND p.battle_zhanli = i.battle_zhanli)
                           THEN p.value_order ELSE i.n END,
        level_order = CASE WHEN i.nickname_only OR p.pass_level = i.pass_level THEN p.level_order ELSE i.n END,
        sum_zhanli = CASE WHEN i.nickname_only THEN p.sum_zhanli ELSE i.sum_zhanli END,
        battle_zhanli = CASE WHEN i.nickname_only THEN p.battle_zhanli ELSE i.battle_zhanli END,
        pass_level = CASE WHEN i.nickname_only THEN p.pass_level ELSE i.pass_level END,
        gold = CASE WHEN i.nickname_only THEN p.gold ELSE i.gold END,
        create_date_time = CASE WHEN i.nickname_only THEN p.create_date_time ELSE i.create_date_time END,
        change_seq = i.n
    FROM i
    WHERE p.user_id = i.user_id AND p.user_id = ANY($1::text[])  -- "= ANY" looks the players up by key
    RETURNING p.user_id, p.nickname, p.sum_zhanli, p.battle_zhanli, p.pass_level, p.gold, p.create_date_time,
              p.value_order, p.level_order, p.change_seq
),
inserted AS (
    INSERT INTO players(user_id, nickname, sum_zhanli, battle_zhanli, pass_level, gold, create_date_time,
                        value_order, level_order, change_seq)
    SELECT i.user_id, i.nickname,
           CASE WHEN i.nickname_only THEN 0 ELSE i.sum_zhanli END,
           CASE WHEN i.nickname_only THEN 0 ELSE i.battle_zhanli END,
           CASE WHEN i.nickname_only THEN 0 ELSE i.pass_level END,
           CASE WHEN i.nickname_only THEN 0 ELSE i.gold END,
           CASE WHEN i.nickname_only THEN '' ELSE i.create_date_time END,
           i.n, i.n, i.n
    FROM i
    WHERE i.user_id NOT IN (SELECT p.user_id FROM players p WHERE p.user_id = ANY($1::text[]))
    RETURNING )sql") + kColumns + R"sql(
)
SELECT * FROM updated UNION ALL SELECT * FROM inserted
)sql";

// A PostgreSQL array literal of texts: every element quoted, with its quotes and backslashes escaped.
std::string TextArray(const std::vector<const std::string*>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        out.push_back('"');
        for (const char c : *values[i]) {
            if (c == '"' || c == '\\') out.push_back('\\');
            out.push_back(c);
        }
        out.push_back('"');
    }
    out.push_back('}');
    return out;
}

template <class T, class Format>
std::string ValueArray(const std::vector<T>& values, Format format) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        out += format(values[i]);
    }
    out.push_back('}');
    return out;
}

struct NumberedWrite {
    const PlayerWrite* write;
    std::int64_t order;
};

// The ten array parameters of kWriteRound.
std::array<std::string, 10> RoundParameters(const std::vector<NumberedWrite>& round) {
    std::vector<const std::string*> ids, names, times;
    std::vector<std::int32_t> sums, battles, levels, golds;
    std::vector<bool> keep, nicknameOnly;
    std::vector<std::int64_t> orders;
    for (const auto& [w, order] : round) {
        orders.push_back(order);
        ids.push_back(&w->summary.userId);
        names.push_back(&w->summary.nickname);
        times.push_back(&w->summary.createDateTime);
        sums.push_back(w->summary.sumZhanLi);
        battles.push_back(w->summary.battleZhanLi);
        levels.push_back(w->summary.passLevel);
        golds.push_back(w->summary.gold);
        keep.push_back(w->keepNickname);
        nicknameOnly.push_back(w->nicknameOnly);
    }
    const auto number = [](auto v) { return std::to_string(v); };
    const auto flag = [](bool v) { return std::string(v ? "t" : "f"); };
    return {TextArray(ids), TextArray(names), ValueArray(sums, number), ValueArray(battles, number),
            ValueArray(levels, number), ValueArray(golds, number), TextArray(times), ValueArray(keep, flag),
            ValueArray(nicknameOnly, flag), ValueArray(orders, number)};
}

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
        SetUpSession();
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
        if (PQstatus(connection_) != CONNECTION_OK) return false;
        SetUpSession();
        return true;
    }

private:
    void SetUpSession() {
        PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
        Exec("SET statement_timeout = '30s'");
    }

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
    std::uint64_t RankingGeneration() const override { return boards_.Generation(); }

private:
    void PrepareWriter() {
        // A plan made for the arrays at hand: a generic plan cannot know how many players a round
        // holds and may scan the whole table for each.
        writer_.Exec("SET plan_cache_mode = force_custom_plan");
        writer_.Prepare("write_round", kWriteRound);
    }

    // On the queue's thread: the batch as one pipelined transaction.
    void Commit(const std::vector<PendingWrite>& batch) {
        if (writer_.Reset()) PrepareWriter();
        // Rounds of distinct players: a player written twice in the batch gets its second write in the
        // next round, so every write applies in order.
        std::vector<std::vector<NumberedWrite>> rounds;
        std::unordered_map<std::string, std::size_t> writesOf;
        for (const PendingWrite& pending : batch) {
            const std::size_t round = writesOf[pending.write.summary.userId]++;
            if (round == rounds.size()) rounds.emplace_back();
            rounds[round].push_back({&pending.write, 0});
        }
        std::vector<StoredPlayer> players;
        players.reserve(batch.size());
        writer_.Exec("BEGIN");
        try {
            writer_.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kWriteLock)});
            // Numbers for the writes in the order they were made (they order ties), drawn under the lock.
            const Result drawn = writer_.Exec("SELECT nextval('players_order') FROM generate_series(1, $1::integer)",
                                              {std::to_string(batch.size())});
            std::vector<std::int64_t> orders;
            for (int row = 0; row < drawn.Rows(); ++row) orders.push_back(drawn.Int(row, 0));
            std::sort(orders.begin(), orders.end());
            if (orders.size() != batch.size()) throw std::runtime_error("player database: too few order numbers");
            // Each round holds its writes in batch order: the k-th write of the batch is the next one
            // of its round.
            std::vector<std::size_t> filled(rounds.size(), 0);
            writesOf.clear();
            for (std::size_t k = 0; k < batch.size(); ++k) {
                const std::size_t round = writesOf[batch[k].write.summary.userId]++;
                rounds[round][filled[round]++].order = orders[k];
            }
            for (const auto& round : rounds) {
                const auto params = RoundParameters(round);
                const Result r = writer_.RunPrepared("write_round", {params.begin(), params.end()});
                for (int row = 0; row < r.Rows(); ++row) players.push_back(ReadPlayer(r, row));
            }
            writer_.Exec("COMMIT");
        } catch (...) {
            PQclear(PQexec(writer_.get(), "ROLLBACK"));
            throw;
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
