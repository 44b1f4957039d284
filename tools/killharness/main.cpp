// frostknight-killharness: kills the game's rules with SIGKILL at random moments and checks the save.
//
// Every round plays a seeded random sequence of rules (RuleSequence) on a fresh save in a child
// process. The child reports each step once it has returned (its commit is done) through a pipe; the
// parent kills it after a random number of reports and a random delay, so the kill lands between
// two rules or anywhere inside one, the commit included. Then the parent checks the save:
//   1. it is absent or opens and passes SQLite's integrity check;
//   2. the game's start-up reads it (the store opens, ReadPlayerDatas succeeds);
//   3. it holds exactly the state of a prefix of the sequence that includes every reported step:
//      the parent replays the sequence with the same seed on a fresh save and compares every saved
//      key and value after the last reported step and after the step that was in flight (the
//      start-up is two commits: the read's, then the timer routine's first run).
// Exit status 0 when every round passed, 1 at the first failure (its folder is kept), 2 on bad use.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RuleSequence.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"

namespace fs = std::filesystem;
using killharness::RuleSequence;

namespace {

struct Options {
    int kills = 100;
    std::uint64_t seed = 1;
    fs::path dir;
    bool verbose = false;
    int steps = 200;  // rules per round after the start-up
    std::string assets;
    fs::path play;  // play one sequence to its end into this file instead of killing
};

void Usage(std::ostream& out) {
    out << "usage: frostknight-killharness [--kills N] [--seed S] [--dir DIR] [--steps N] [--assets DIR] [--verbose]\n"
           "  --kills N    rounds, one SIGKILL each (default 100)\n"
           "  --seed S     seed of the whole run; round i plays the sequence of a seed made from S and i (default 1)\n"
           "  --dir DIR    folder for the saves (default: a new folder in the temporary folder, removed after a pass)\n"
           "  --steps N    rules per round after the start-up (default 200)\n"
           "  --assets DIR the game's assets folder (default: the source checkout's)\n"
           "  --verbose    one line per kill\n"
           "  --play FILE  no kills: play the sequence of --seed (--steps rules) into the save FILE and stop\n";
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--kills") {
            o.kills = std::stoi(value());
        } else if (a == "--seed") {
            o.seed = std::stoull(value());
        } else if (a == "--dir") {
            o.dir = value();
        } else if (a == "--steps") {
            o.steps = std::stoi(value());
        } else if (a == "--assets") {
            o.assets = value();
        } else if (a == "--play") {
            o.play = value();
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--help" || a == "-h") {
            Usage(std::cout);
            std::exit(0);
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (o.kills < 0 || o.steps < 1 || o.steps > 100000) throw std::invalid_argument("--kills >= 0, --steps in 1..100000");
    return o;
}

std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t round) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (round + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Every saved key with its value as SQL text (type and bytes), in key order.
using Dump = std::vector<std::pair<std::string, std::string>>;

struct SaveState {
    bool absent = false;
    Dump dump;
};

// Opens the save with SQLite alone (a leftover write-ahead log is recovered as the game would),
// runs the full integrity check and dumps it. Throws with the reason when it is damaged.
SaveState ReadSaveState(const fs::path& file) {
    SaveState state;
    if (!fs::exists(file)) {
        state.absent = true;
        return state;
    }
    sqlite3* db = nullptr;
    struct Closer {
        sqlite3*& db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open: " + std::string(db ? sqlite3_errmsg(db) : "out of memory"));
    }
    const auto query = [&](const char* sql, auto&& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db));
    };
    const auto text = [](sqlite3_stmt* stmt, int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    };
    std::string integrity;
    query("PRAGMA integrity_check", [&](sqlite3_stmt* stmt) { integrity += text(stmt, 0) + ";"; });
    if (integrity != "ok;") throw std::runtime_error("integrity check: " + integrity);
    bool hasTable = false;
    query("SELECT count(*) FROM sqlite_schema WHERE name = 'kv'",
          [&](sqlite3_stmt* stmt) { hasTable = sqlite3_column_int64(stmt, 0) != 0; });
    if (hasTable) {
        query("SELECT key, quote(value) FROM kv ORDER BY key",
              [&](sqlite3_stmt* stmt) { state.dump.emplace_back(text(stmt, 0), text(stmt, 1)); });
    }
    return state;
}

// The game's own start-up read of the save; throws what it throws.
void StartUpRead(const fs::path& file) {
    PlayerDatas::ResetPlayerDatas();
    platform::KeyValueStore store(file);
    PlayerDatas::SetStore(&store);
    try {
        PlayerDatas::ReadPlayerDatas(killharness::kSaveSlot);
    } catch (...) {
        PlayerDatas::SetStore(nullptr);
        throw;
    }
    PlayerDatas::SetStore(nullptr);
}

std::string DescribeDifference(const Dump& have, const Dump& want) {
    std::map<std::string, std::string> a(have.begin(), have.end());
    std::map<std::string, std::string> b(want.begin(), want.end());
    std::string out;
    for (const auto& [key, value] : b) {
        const auto it = a.find(key);
        if (it == a.end()) {
            out += "    missing " + key + "\n";
        } else if (it->second != value) {
            out += "    differs " + key + ": " + it->second.substr(0, 120) + " | expected " + value.substr(0, 120) + "\n";
        }
    }
    for (const auto& [key, value] : a) {
        if (!b.count(key)) out += "    extra   " + key + "\n";
    }
    return out;
}

// The child: the sequence on the save, one report per finished step, then waiting to be killed.
[[noreturn]] void RunChild(std::uint64_t seed, const fs::path& save, int steps, int reportFd) {
    try {
        RuleSequence sequence(seed);
        const auto report = [&](std::uint32_t step) {
            if (write(reportFd, &step, sizeof step) != static_cast<ssize_t>(sizeof step)) _exit(4);
        };
        sequence.StartUp(save);
        report(0);
        for (int i = 1; i <= steps; ++i) {
            sequence.Step(i);
            report(static_cast<std::uint32_t>(i));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "child failed: %s\n", error.what());
        _exit(3);
    }
    for (;;) pause();
}

struct Kill {
    int acknowledged = 0;  // steps the child reported (the start-up counts as one)
    int status = 0;
};

// Runs the child and kills it once it has reported `target` steps and `delayMicros` have passed.
Kill RunAndKill(std::uint64_t seed, const fs::path& save, int steps, int target, int delayMicros) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        RunChild(seed, save, steps, fds[1]);
    }
    close(fds[1]);
    Kill kill;
    bool ended = false;
    const auto readReports = [&](int timeoutMs) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        std::uint32_t step = 0;
        const ssize_t got = read(fds[0], &step, sizeof step);
        if (got == static_cast<ssize_t>(sizeof step)) {
            ++kill.acknowledged;
            return true;
        }
        ended = true;  // the child's end of the pipe closed: it has died
        return false;
    };
    while (!ended && kill.acknowledged < target) {
        if (!readReports(60000) && !ended) throw std::runtime_error("the child reported nothing for 60 s");
    }
    if (delayMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
    ::kill(pid, SIGKILL);
    waitpid(pid, &kill.status, 0);
    while (!ended) readReports(1000);  // reports written before the kill are acknowledged too
    close(fds[0]);
    return kill;
}

struct Figures {
    int kills = 0;
    long acknowledged = 0;
    int beforeStartUp = 0;     // killed before the start-up read was reported
    int inFlightOnDisk = 0;    // a changing step in flight had reached the disk (reported just too late)
    int inFlightDropped = 0;   // a changing step in flight was killed before its commit: the state before it
    int allReported = 0;       // killed after the whole sequence
    std::map<std::string, int> inFlight;  // the rule in flight at the kill
    long replayed = 0;  // steps replayed by the parent
    long changing = 0;  // of those, steps that changed the save (the others were refused or had nothing to do)
};

bool RunRound(const Options& o, int round, Figures& figures, std::mt19937_64& timing) {
    const std::uint64_t seed = MixSeed(o.seed, static_cast<std::uint64_t>(round));
    const fs::path roundDir = o.dir / ("round-" + std::to_string(round));
    const fs::path save = roundDir / "save.db";
    const fs::path replayDir = o.dir / "replay";
    fs::remove_all(roundDir);
    fs::create_directories(roundDir);

    // One kill in ten lands around the start-up (the save being made and first written).
    const int target = std::uniform_int_distribution<int>(0, 9)(timing) == 0
                           ? 0
                           : std::uniform_int_distribution<int>(0, o.steps + 1)(timing);
    // No delay, or one spread evenly over the orders of magnitude from 1 us to 4 ms, so kills land
    // between rules as well as inside the short ones and inside their commits.
    const int delay = std::uniform_int_distribution<int>(0, 4)(timing) == 0
                          ? 0
                          : static_cast<int>(std::exp(std::uniform_real_distribution<double>(0.0, std::log(4000.0))(timing)));
    const Kill kill = RunAndKill(seed, save, o.steps, target, delay);
    const auto fail = [&](const std::string& what) {
        std::cerr << "FAIL round " << round << " (sequence seed " << seed << ", " << kill.acknowledged
                  << " steps reported, kill after " << target << " reports + " << delay << " us): " << what
                  << "\n  save kept in " << roundDir << "\n";
        return false;
    };
    if (!WIFSIGNALED(kill.status) || WTERMSIG(kill.status) != SIGKILL) {
        return fail("the child ended by itself (status " + std::to_string(kill.status) + ")");
    }

    SaveState state;
    try {
        state = ReadSaveState(save);
    } catch (const std::exception& error) {
        return fail(std::string("the save is damaged: ") + error.what());
    }
    try {
        StartUpRead(save);
    } catch (const std::exception& error) {
        return fail(std::string("the game's start-up read failed: ") + error.what());
    }

    // The reference: the same sequence replayed on a fresh save, dumped after the last reported
    // step and after the step that was in flight.
    const int last = kill.acknowledged - 1;  // -1: not even the start-up was reported
    std::vector<std::pair<int, Dump>> accepted;
    std::string inFlightName = "start-up";
    if (last < 0) accepted.push_back({-1, {}});  // absent or a new store without keys
    fs::remove_all(replayDir);
    fs::create_directories(replayDir);
    {
        RuleSequence replay(seed);
        const fs::path replaySave = replayDir / "save.db";
        // Before the start-up was reported its read's own commit (a new player's defaults) may be on
        // disk without the first run of the timer routine, which commits separately.
        replay.StartUp(replaySave, [&] {
            if (last < 0) accepted.push_back({0, ReadSaveState(replaySave).dump});
        });
        Dump previous = ReadSaveState(replaySave).dump;
        if (last <= 0) accepted.push_back({0, previous});
        for (int i = 1; i <= std::min(last + 1, o.steps); ++i) {
            const std::string name = replay.Step(i);
            Dump now = ReadSaveState(replaySave).dump;
            ++figures.replayed;
            if (now != previous) ++figures.changing;
            if (i >= last) accepted.push_back({i, now});
            if (i == last + 1) inFlightName = name;
            previous = std::move(now);
        }
        if (last + 1 > o.steps) inFlightName = "(none: every step reported)";
    }
    int matched = -2;  // the latest accepted step whose state the save holds
    for (const auto& [step, dump] : accepted) {
        if (state.dump == dump) matched = step;
    }
    if (matched == -2) {
        std::string detail = "the save matches no accepted prefix";
        for (const auto& [step, dump] : accepted) {
            detail += "\n  against the state after step " + std::to_string(step) + ":\n" +
                      DescribeDifference(state.dump, dump);
        }
        return fail(detail);
    }
    if (matched < last) return fail("a reported step was lost (the save holds step " + std::to_string(matched) + ")");

    ++figures.kills;
    figures.acknowledged += kill.acknowledged;
    if (last < 0) ++figures.beforeStartUp;
    // Whether the step in flight changes the save: then the kill either kept the state before it or
    // found it complete on disk.
    const Dump* before = nullptr;
    const Dump* after = nullptr;
    for (const auto& [step, dump] : accepted) {
        if (step == last) before = &dump;
        if (step == last + 1) after = &dump;
    }
    if (before && after && *before != *after) {
        ++(matched == last + 1 ? figures.inFlightOnDisk : figures.inFlightDropped);
    }
    if (last >= o.steps) ++figures.allReported;
    ++figures.inFlight[inFlightName];
    if (o.verbose) {
        std::cout << "kill " << round << ": " << kill.acknowledged << " reported, save at step " << matched
                  << (state.absent ? " (no file)" : "") << ", in flight: " << inFlightName << "\n";
    }
    fs::remove_all(roundDir);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = *ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "frostknight-killharness: " << error.what() << "\n";
        Usage(std::cerr);
        return 2;
    }
    if (!options.play.empty()) {
        try {
            killharness::PrepareProcess(options.assets);
            RuleSequence sequence(options.seed);
            sequence.StartUp(options.play);
            for (int i = 1; i <= options.steps; ++i) sequence.Step(i);
        } catch (const std::exception& error) {
            std::cerr << "frostknight-killharness: " << error.what() << "\n";
            return 1;
        }
        return 0;
    }
    bool ownDir = false;
    if (options.dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "fk-killharness-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "frostknight-killharness: cannot make a temporary folder\n";
            return 2;
        }
        options.dir = pattern;
        ownDir = true;
    }
    fs::create_directories(options.dir);
    try {
        killharness::PrepareProcess(options.assets);
    } catch (const std::exception& error) {
        std::cerr << "frostknight-killharness: cannot load the game tables: " << error.what() << "\n";
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    std::mt19937_64 timing(MixSeed(options.seed, 0xfffffffULL));
    Figures figures;
    for (int round = 0; round < options.kills; ++round) {
        bool passed = false;
        try {
            passed = RunRound(options, round, figures, timing);
        } catch (const std::exception& error) {
            std::cerr << "FAIL round " << round << ": " << error.what() << "\n";
        }
        if (!passed) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "kills " << figures.kills << " passed in " << seconds << " s (seed " << options.seed << ", "
              << options.steps << " rules per round)\n"
              << "  steps reported before the kill: " << figures.acknowledged << "\n"
              << "  killed before the start-up read was reported: " << figures.beforeStartUp << "\n"
              << "  killed in a step that changes the save: " << figures.inFlightDropped + figures.inFlightOnDisk
              << " (state before it kept: " << figures.inFlightDropped << ", its commit complete on disk: "
              << figures.inFlightOnDisk << ")\n"
              << "  killed after the whole sequence: " << figures.allReported << "\n"
              << "  kinds of rule in flight at the kill: " << figures.inFlight.size() << "\n"
              << "  steps replayed by the checks: " << figures.replayed << ", of which changed the save: "
              << figures.changing << "\n";
    if (options.verbose) {
        for (const auto& [name, count] : figures.inFlight) std::cout << "    " << name << ": " << count << "\n";
    }
    fs::remove_all(options.dir / "replay");
    if (ownDir) fs::remove_all(options.dir);
    return 0;
}
