/*
 * Tests the SQLite-backed key-value store: typed reads with defaults, what Save and CommitScope
 * put on disk, and how opening fails on files that are not a sound store. Writes stay pending
 * until Save, and inside a CommitScope until the outermost scope ends. Crashes are real: a child
 * process writes, reports through a pipe and is killed, and the parent then opens the same file to
 * see what is left. Each fixture has its own temporary folder, so no test sees another's data.
 */
#include "platform/KeyValueStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

using platform::KeyValueStore;
using platform::StoreError;

using fktest::ReadBytes;
using fktest::WriteBytes;

// Runs work in a child process and kills it with SIGKILL once it has reported through a pipe
// (work calls hang() where the crash should happen; returning from work reports as well).
// Whatever was not on disk by then is lost, as in a crash.
void KillChildAt(const std::function<void(const std::function<void()>& hang)>& work) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    const auto hang = [&] {
      const char ready = 'R';
      // _exit ends the child without running exit handlers or flushing buffers copied from the
      // parent, which would repeat the test runner's output.
      if (write(fds[1], &ready, 1) != 1) _exit(4);
      // Never returns, so no destructor in work runs and a store that is still open gets no chance
      // to close in an orderly way.
      for (;;) pause();
    };
    try {
      work(hang);
    } catch (...) {
      // An exception must not leave this block, or the child would go on running the test program
      // as a second copy.
      _exit(3);
    }
    hang();
  }
  // The parent has to close its copy of the write end. Otherwise a child that exits without
  // reporting would leave the read below waiting forever instead of giving 0.
  close(fds[1]);
  char signal = 0;
  const ssize_t got = read(fds[0], &signal, 1);
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, and its file locks with it, before the caller opens the
  // store again.
  waitpid(pid, &status, 0);
  // The checks come after the clean-up, so a failed child leaves neither an open descriptor nor a
  // zombie process.
  ASSERT_EQ(got, 1) << "the child failed before reporting (status " << status << ")";
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

class KeyValueStoreTest : public ::testing::Test {
protected:
  fktest::TempDir dir;
  // Built from dir, so it must stay declared after it. It is only a path: the file appears when a
  // test first opens a store or writes to it.
  std::filesystem::path file = dir / "store.db";
};

TEST_F(KeyValueStoreTest, ReadsItsOwnWritesAndDefaults) {
  KeyValueStore store(file);
  EXPECT_FALSE(store.HasKey("gold"));
  EXPECT_EQ(store.GetInt("gold", 7), 7);
  EXPECT_EQ(store.GetString("name", "游客"), "游客");

  // Too large for 32 bits, so this also proves that the whole 64-bit value is kept.
  store.SetInt("gold", -9000000000LL);
  store.SetString("name", "霜原白骑士");
  store.SetString("empty", "");
  // The length is given because the text would otherwise end at the zero byte.
  const std::string withNul("a\0b", 3);
  store.SetString("bytes", withNul);
  EXPECT_TRUE(store.HasKey("gold"));
  EXPECT_EQ(store.GetInt("gold"), -9000000000LL);
  EXPECT_EQ(store.GetString("name"), "霜原白骑士");
  EXPECT_TRUE(store.HasKey("empty"));
  // An empty string is a stored value, not a missing one, so the default is not used.
  EXPECT_EQ(store.GetString("empty", "x"), "");
  EXPECT_EQ(store.GetString("bytes"), withNul);

  store.SetString("gold", "12");  // a key changes kind when written with the other kind
  EXPECT_EQ(store.GetString("gold"), "12");
  EXPECT_EQ(store.GetInt("gold", 5), 5);

  store.DeleteKey("name");
  // Deleting a key that does not exist does nothing and raises no error.
  store.DeleteKey("never-there");
  EXPECT_FALSE(store.HasKey("name"));
  // The keys come back sorted, not in the order gold, name, empty, bytes in which they were
  // written.
  EXPECT_EQ(store.Keys(), (std::vector<std::string>{"bytes", "empty", "gold"}));
}

TEST_F(KeyValueStoreTest, TypeConfusionGivesTheDefault) {
  KeyValueStore store(file);
  store.SetString("digits", "123");
  store.SetInt("number", 123);
  // Kinds are never converted: the text "123" read as a number gives the default -1, not 123.
  EXPECT_EQ(store.GetInt("digits", -1), -1);
  EXPECT_EQ(store.GetString("number", "none"), "none");
  EXPECT_EQ(store.GetString("digits"), "123");
  EXPECT_EQ(store.GetInt("number"), 123);
}

TEST_F(KeyValueStoreTest, SavedValuesSurviveReopening) {
  {
    KeyValueStore store(file);
    store.SetInt("level", 3);
    store.SetString("hero", "{\"heroLevel\":5}");
    store.Save();
    store.SetInt("unsaved", 1);  // dropped when the store closes without Save()
  }
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("level"), 3);
  EXPECT_EQ(store.GetString("hero"), "{\"heroLevel\":5}");
  EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST_F(KeyValueStoreTest, SurvivesKillRightAfterSave) {
  KillChildAt([&](const auto&) {
    KeyValueStore store(file);
    store.SetInt("gold", 100);
    store.SetString("name", "指挥官");
    store.Save();
    store.SetInt("gold", 999);  // written but not saved: lost with the process
  });
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("gold"), 100);
  EXPECT_EQ(store.GetString("name"), "指挥官");
}

TEST_F(KeyValueStoreTest, ScratchStoreReadsADurableSaveAndKeepsItsOwnSaves) {
  // A durable save killed right after Save() leaves its last writes in the WAL file beside it.
  KillChildAt([&](const auto&) {
    KeyValueStore store(file);
    store.SetInt("gold", 100);
    store.SetString("name", "指挥官");
    store.Save();
  });
  {
    KeyValueStore scratch(file, platform::Durability::Scratch);
    EXPECT_EQ(scratch.GetInt("gold"), 100);
    EXPECT_EQ(scratch.GetString("name"), "指挥官");
    scratch.SetInt("gold", 250);
    {
      // Covers both ways to save in scratch mode: gold is written outside the scope and level
      // inside it, and the durable store opened below must find both.
      KeyValueStore::CommitScope scope(scratch);
      scratch.SetInt("level", 7);
    }
    scratch.Save();
    scratch.SetInt("unsaved", 1);  // dropped on close, as in a durable store
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal")) << "a scratch store keeps no journal file";
  }
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("gold"), 250);
  EXPECT_EQ(store.GetInt("level"), 7);
  EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST_F(KeyValueStoreTest, KillInsideCommitScopeLeavesNoneOfItsWrites) {
  {
    // Puts 500 on disk and closes the store, so the child starts from a committed value that can
    // be told from its own 200.
    KeyValueStore store(file);
    store.SetInt("gold", 500);
    store.Save();
  }
  KillChildAt([&](const auto& hang) {
    KeyValueStore store(file);
    KeyValueStore::CommitScope scope(store);
    store.SetInt("gold", 200);  // paid ...
    store.Save();               // ... and "saved", but only inside the scope
    KeyValueStore::CommitScope inner(store);
    store.SetString("hero", "granted");
    store.Save();
    hang();  // dies before the outermost scope ends
  });
  // Neither Save counted, since a scope was open each time. The old 500 is back and the hero is
  // missing, so payment and goods are lost together.
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("gold"), 500);
  EXPECT_FALSE(store.HasKey("hero"));
}

TEST_F(KeyValueStoreTest, OutermostScopeEndMakesWritesDurable) {
  KillChildAt([&](const auto& hang) {
    KeyValueStore store(file);
    {
      KeyValueStore::CommitScope scope(store);
      store.SetInt("gold", 200);
      {
        KeyValueStore::CommitScope inner(store);
        store.SetString("hero", "granted");
        store.Save();
      }
      // Both Save calls happen while a scope is open, so only the end of the outer scope can have
      // put gold and hero on disk.
      store.Save();
    }
    hang();  // dies right after the scope ended, store still open
  });
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("gold"), 200);
  EXPECT_EQ(store.GetString("hero"), "granted");
}

TEST_F(KeyValueStoreTest, ScopeLeftByAnExceptionDropsItsWrites) {
  KeyValueStore store(file);
  store.SetInt("before", 1);  // pending before the scope: stays pending
  try {
    KeyValueStore::CommitScope scope(store);
    store.SetInt("gold", 1);
    {
      // The inner scope ends normally, but its write still belongs to the outer one and is lost
      // with it when the exception passes.
      KeyValueStore::CommitScope inner(store);
      store.SetInt("inner", 1);
    }
    throw std::runtime_error("rule failed half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(store.HasKey("gold"));
  EXPECT_FALSE(store.HasKey("inner"));
  // Only what was written inside the scope is undone; the earlier pending write is still there and
  // can be saved.
  EXPECT_TRUE(store.HasKey("before"));
  store.Save();
  // The store still works normally afterwards.
  {
    KeyValueStore::CommitScope scope(store);
    store.SetInt("after", 2);
  }
  EXPECT_EQ(store.GetInt("after"), 2);
}

// A rule run from a destructor while some other error unwinds the stack is not itself failing.
struct ChangeOnDestroy {
  KeyValueStore& store;
  ~ChangeOnDestroy() {
    // An exception is already on its way when this scope opens and still is when it closes. A
    // scope that merely asked whether one is in flight would drop this write.
    KeyValueStore::CommitScope scope(store);
    store.SetInt("fromDestructor", 1);
  }
};

TEST_F(KeyValueStoreTest, ScopeInsideUnrelatedUnwindingStillCommits) {
  KeyValueStore store(file);
  try {
    // Destroyed while the exception below unwinds the block. The store was declared outside the
    // try, so the reference is still valid then.
    ChangeOnDestroy change{store};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  KeyValueStore reader(file);  // a second connection sees committed data only
  EXPECT_EQ(reader.GetInt("fromDestructor"), 1);
}

// One way to spoil a store file. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores. The function gets a path where no file exists yet and has to
// create it.
struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> damage;
};

class DamagedStoreTest : public KeyValueStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, ThrowsNamingTheFileAndLeavesItUnchanged) {
  GetParam().damage(file);
  const std::string before = ReadBytes(file);
  try {
    KeyValueStore store(file);
    FAIL() << "a damaged store opened";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
  }
  // The store must refuse the file before it writes to it: no byte may change and no journal file
  // may appear beside it.
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

// A linear congruential generator with a fixed seed, so every run gets the same bytes. The top
// eight bits are taken because the low bits of such a generator repeat after a short cycle.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoreTest,
    ::testing::Values(
        DamageCase{"Garbage", [](const std::filesystem::path& f) { WriteBytes(f, Garbage(8192)); }},
        DamageCase{"ShortText", [](const std::filesystem::path& f) { WriteBytes(f, "not a store\n"); }},
        DamageCase{"DamagedPages",
                   [](const std::filesystem::path& f) {
                     {
                       // The inner block closes the store, so that SQLite moves the journal's
                       // contents into the main file before its bytes are read.
                       KeyValueStore store(f);
                       // 200 values of 300 bytes make 60000 bytes, well over the three pages of
                       // 4096 that the check below asks for.
                       for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(300, 'v'));
                       store.Save();
                     }
                     std::string bytes = ReadBytes(f);
                     ASSERT_GT(bytes.size(), 3u * 4096u);
                     // 3996 bytes written from offset 4196 end exactly at 8192, the end of the
                     // second page. The first page and the start of the second stay whole, so the
                     // file still looks like a database and only a check of its contents finds the
                     // damage.
                     const std::string noise = Garbage(4096 - 100);
                     bytes.replace(4096 + 100, noise.size(), noise);  // inside the second page
                     WriteBytes(f, bytes);
                   }},
        DamageCase{"OtherProgramsDatabase",
                   [](const std::filesystem::path& f) {
                     // A valid SQLite file that belongs to something else. The store must refuse
                     // it rather than add its own table.
                     sqlite3* db = nullptr;
                     sqlite3_open(f.c_str(), &db);
                     sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER)", nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                   }},
        DamageCase{"OtherLayoutOfKv",
                   [](const std::filesystem::path& f) {
                     // Here a table named kv exists but has other columns, so a check of the
                     // table's name alone would not be enough.
                     sqlite3* db = nullptr;
                     sqlite3_open(f.c_str(), &db);
                     sqlite3_exec(db, "CREATE TABLE kv (k TEXT, v TEXT)", nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, UnopenablePathNamesTheFile) {
  // The parent folder does not exist, and the store reports that instead of creating it.
  const auto missing = dir / "no-such-folder" / "store.db";
  try {
    KeyValueStore store(missing);
    FAIL();
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
  }
}

}  // namespace
