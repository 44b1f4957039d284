#include "platform/KeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <exception>
#include <initializer_list>
#include <string_view>

#include "platform/Log.h"

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 2000;

// One prepared statement, finalized on destruction and reset after every use.
class Statement {
public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt*& Raw() { return stmt_; }
  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* Get() const { return stmt_; }

private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when leaving the scope so it never holds a read lock open.
class ResetGuard {
public:
  explicit ResetGuard(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ResetGuard(const ResetGuard&) = delete;
  ResetGuard& operator=(const ResetGuard&) = delete;
  ~ResetGuard() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

private:
  sqlite3_stmt* stmt_;
};

// A new file's folder entry is made durable as well, so a crash cannot lose the whole file.
void SyncParentFolder(const std::filesystem::path& file) {
  const auto parent = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

struct KeyValueStore::Impl {
  std::filesystem::path file;
  sqlite3* db = nullptr;
  Statement get, put, del, keys;
  int scopeDepth = 0;
  bool inTransaction = false;  // a write transaction is open (BEGIN IMMEDIATE ... COMMIT)
  bool dirtyBeforeScope = false;

  ~Impl() {
    if (db == nullptr) return;
    // Unsaved writes are dropped, exactly as if the process had ended here.
    if (inTransaction) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (Statement* statement : {&get, &put, &del, &keys}) statement->Finalize();
    sqlite3_close_v2(db);
  }

  [[noreturn]] void Fail(std::string_view what) const {
    std::string message = "key-value store " + file.string() + ": " + std::string(what);
    if (db != nullptr) {
      message += ": ";
      message += sqlite3_errmsg(db);
    }
    throw StoreError(message);
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = std::string(sql) + " failed: " + (error ? error : "unknown error");
      sqlite3_free(error);
      throw StoreError("key-value store " + file.string() + ": " + text);
    }
  }

  void Prepare(Statement& statement, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.Raw(), nullptr) !=
        SQLITE_OK) {
      Fail(std::string("cannot prepare '") + sql + "'");
    }
  }

  void BeginIfNeeded() {
    if (inTransaction) return;
    Exec("BEGIN IMMEDIATE");
    inTransaction = true;
  }

  void Commit() {
    if (!inTransaction) return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      // A failed COMMIT may or may not have ended the transaction; follow SQLite's own state.
      inTransaction = sqlite3_get_autocommit(db) == 0;
      Fail("saving failed");
    }
    inTransaction = false;
  }

  void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }

  // Steps a statement that returns at most one row; true when a row is there.
  bool StepRow(sqlite3_stmt* stmt) const {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail("reading failed");
  }

  void StepDone(sqlite3_stmt* stmt) {
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail("writing failed");
  }
};

KeyValueStore::KeyValueStore(const std::filesystem::path& file, Durability durability) : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  std::error_code existsError;
  const bool isNew = !std::filesystem::exists(file, existsError);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &impl_->db, flags, nullptr) != SQLITE_OK) {
    impl_->Fail("cannot open");
  }
  sqlite3_extended_result_codes(impl_->db, 1);
  sqlite3_busy_timeout(impl_->db, kBusyTimeoutMs);
  // Read the schema before anything writes to the file: a damaged or foreign file fails here
  // and is left exactly as it was.
  {
    if (sqlite3_exec(impl_->db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
      impl_->Fail("damaged or not a store file");
    }
    Statement check;
    impl_->Prepare(check, "PRAGMA quick_check");
    {
      ResetGuard reset(check.Get());
      if (!impl_->StepRow(check.Get())) impl_->Fail("integrity check gave no answer");
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
      if (text == nullptr || std::string_view(text) != "ok") {
        throw StoreError("key-value store " + file.string() + ": damaged (" +
                         (text ? text : "no detail") + ")");
      }
    }
    // A sound database of some other program is refused as well, before anything touches it.
    Statement foreign;
    impl_->Prepare(foreign, "SELECT count(*) FROM sqlite_schema WHERE name <> 'kv' AND name NOT LIKE 'sqlite_%'");
    {
      ResetGuard reset(foreign.Get());
      if (impl_->StepRow(foreign.Get()) && sqlite3_column_int64(foreign.Get(), 0) != 0) {
        throw StoreError("key-value store " + file.string() + ": not a store file (it holds other tables)");
      }
    }
    Statement shape;
    if (sqlite3_prepare_v2(impl_->db, "SELECT count(*) FROM sqlite_schema WHERE name = 'kv'", -1, &shape.Raw(),
                           nullptr) == SQLITE_OK &&
        sqlite3_step(shape.Get()) == SQLITE_ROW && sqlite3_column_int64(shape.Get(), 0) != 0) {
      Statement columns;
      if (sqlite3_prepare_v2(impl_->db, "SELECT key, value FROM kv LIMIT 0", -1, &columns.Raw(), nullptr) !=
          SQLITE_OK) {
        impl_->Fail("not a store file (unexpected table layout)");
      }
    }
    shape.Finalize();
    if (durability == Durability::Scratch) {
      impl_->Exec("PRAGMA journal_mode=MEMORY");
      impl_->Exec("PRAGMA synchronous=OFF");
    } else {
      impl_->Exec("PRAGMA journal_mode=WAL");
      impl_->Exec("PRAGMA synchronous=FULL");
    }
    // The value column has no declared type, so integers and texts keep their own storage class.
    impl_->Exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
    impl_->Prepare(impl_->get, "SELECT value FROM kv WHERE key = ?1");
    impl_->Prepare(impl_->put, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
    impl_->Prepare(impl_->del, "DELETE FROM kv WHERE key = ?1");
    impl_->Prepare(impl_->keys, "SELECT key FROM kv ORDER BY key");
  }
  if (isNew && durability == Durability::Durable) SyncParentFolder(file);
  // When any step above throws, Impl's destructor closes the connection; nothing was written.
}

KeyValueStore::~KeyValueStore() = default;

const std::filesystem::path& KeyValueStore::File() const { return impl_->file; }

bool KeyValueStore::HasKey(const std::string& key) const {
  sqlite3_stmt* stmt = impl_->get.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  return impl_->StepRow(stmt);
}

std::int64_t KeyValueStore::GetInt(const std::string& key, std::int64_t defaultValue) const {
  sqlite3_stmt* stmt = impl_->get.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  if (!impl_->StepRow(stmt) || sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) return defaultValue;
  return sqlite3_column_int64(stmt, 0);
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
  sqlite3_stmt* stmt = impl_->get.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  if (!impl_->StepRow(stmt) || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return defaultValue;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  const int size = sqlite3_column_bytes(stmt, 0);
  return std::string(text, static_cast<std::size_t>(size));
}

void KeyValueStore::SetInt(const std::string& key, std::int64_t value) {
  impl_->BeginIfNeeded();
  sqlite3_stmt* stmt = impl_->put.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  sqlite3_bind_int64(stmt, 2, value);
  impl_->StepDone(stmt);
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
  impl_->BeginIfNeeded();
  sqlite3_stmt* stmt = impl_->put.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  sqlite3_bind_text64(stmt, 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  impl_->StepDone(stmt);
}

void KeyValueStore::DeleteKey(const std::string& key) {
  impl_->BeginIfNeeded();
  sqlite3_stmt* stmt = impl_->del.Get();
  ResetGuard reset(stmt);
  impl_->BindKey(stmt, key);
  impl_->StepDone(stmt);
}

std::vector<std::string> KeyValueStore::Keys() const {
  std::vector<std::string> result;
  sqlite3_stmt* stmt = impl_->keys.Get();
  ResetGuard reset(stmt);
  while (impl_->StepRow(stmt)) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    result.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  return result;
}

void KeyValueStore::Save() {
  if (impl_->scopeDepth > 0) return;  // the outermost scope commits
  impl_->Commit();
}

KeyValueStore::CommitScope::CommitScope(KeyValueStore& store)
    : store_(store), exceptionsAtStart_(std::uncaught_exceptions()) {
  Impl& impl = *store_.impl_;
  if (impl.scopeDepth == 0) {
    impl.dirtyBeforeScope = impl.inTransaction;
    impl.BeginIfNeeded();
  }
  const std::string sql = "SAVEPOINT fk_scope_" + std::to_string(impl.scopeDepth);
  impl.Exec(sql.c_str());
  ++impl.scopeDepth;
}

KeyValueStore::CommitScope::~CommitScope() {
  Impl& impl = *store_.impl_;
  --impl.scopeDepth;
  const std::string name = "fk_scope_" + std::to_string(impl.scopeDepth);
  const bool unwinding = std::uncaught_exceptions() > exceptionsAtStart_;
  try {
    if (unwinding) {
      // The change was interrupted by an error: drop this scope's writes so that no half
      // change reaches the disk.
      impl.Exec(("ROLLBACK TO " + name).c_str());
      impl.Exec(("RELEASE " + name).c_str());
      if (impl.scopeDepth == 0 && !impl.dirtyBeforeScope) {
        impl.Exec("ROLLBACK");
        impl.inTransaction = false;
      }
      return;
    }
    impl.Exec(("RELEASE " + name).c_str());
    if (impl.scopeDepth == 0) impl.Commit();
  } catch (const std::exception& error) {
    // A destructor cannot report by throwing; the writes stay pending and the next Save()
    // tries again (and throws if it fails too).
    Log::Error(std::string("保存失败: ") + error.what());
  }
}

}  // namespace platform
