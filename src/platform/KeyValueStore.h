#pragma once
// Durable key-value store for the player's saved data (one SQLite file, WAL journal).
//
// Writes go into an open transaction and are visible to this reader at once; Save() makes
// them durable. Writes that were never saved are lost if the process dies, like unflushed
// preferences on a phone. A CommitScope groups writes so that they reach the disk together
// or not at all.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Paths.h"

namespace platform {

class StoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// How Save() treats the disk. Durable: every save is synced (WAL journal, full sync). Scratch: for
// throwaway copies (tools, simulations): saves are visible to every later reader of the file but are
// never synced and keep no journal on disk, so a crash or power loss may leave the file damaged.
enum class Durability { Durable, Scratch };

class KeyValueStore {
public:
  // Opens (creating if missing) the store file. Throws StoreError whose message names the file
  // when it cannot be opened or is damaged; never overwrites or deletes a damaged file.
  explicit KeyValueStore(const std::filesystem::path& file, Durability durability = Durability::Durable);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  bool HasKey(const std::string& key) const;
  std::int64_t GetInt(const std::string& key, std::int64_t defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
  void SetInt(const std::string& key, std::int64_t value);
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  std::vector<std::string> Keys() const;  // for tests and tools

  // Makes everything written so far durable (fsync-level, WAL). Inside a CommitScope it only
  // marks the scope's writes as complete; the outermost scope's end makes them durable together.
  void Save();

  const std::filesystem::path& File() const;

  class CommitScope {  // RAII; nests; writes inside become durable together at the
  public:              // outermost scope's end; if the process dies earlier, none of
    explicit CommitScope(KeyValueStore&);  // them is on disk
    ~CommitScope();
    CommitScope(const CommitScope&) = delete;
    CommitScope& operator=(const CommitScope&) = delete;

    // Left because of an exception: the scope's writes are dropped instead (the store stays
    // usable; writes made before the scope opened stay pending).

  private:
    KeyValueStore& store_;
    int exceptionsAtStart_;
  };

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
