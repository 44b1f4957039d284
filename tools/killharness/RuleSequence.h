// A seeded random sequence of the game's rules on one save, for the kill harness.
//
// Step 0 is the game's start-up on the save (open the store, read the player state); every later
// step is exactly one rule of GameCore (one commit of the store): summons, hero levels and stars,
// war-skills, formation, equipment worn and upgraded, shop purchases, task rewards, battles started
// and settled, talents, tower skins, and the timer routine after the rules' clock was moved on (by
// minutes, hours or past the daily reset). Resources are granted through the rules as well so that
// the costly rules get to run.
//
// Everything a step does follows from the seed and the steps before it: the rules' random source,
// the harness's own choices and the clock are seeded or driven here, and the device identifier and
// local clock are fixed. Two runs of the same seed on fresh saves therefore write the same bytes
// after every step, which is how the harness tells which prefix a killed run reached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace platform {
class KeyValueStore;
}

namespace killharness {

// Once per process, before any sequence: loads the game tables (from FK_ASSETS_DIR unless another
// root is given) and quiets the log. Throws what the table loader throws.
void PrepareProcess(const std::string& assetsRoot = {});

class RuleSequence {
public:
    explicit RuleSequence(std::uint64_t seed);
    ~RuleSequence();
    RuleSequence(const RuleSequence&) = delete;
    RuleSequence& operator=(const RuleSequence&) = delete;

    // Step 0: opens the save file (made when missing) and reads the player state from it. Resets
    // every record, the rules' clock and both random sources first. The read commits the state it
    // read (a new player's defaults) and then starts the rules' timer routine, whose first run is a
    // commit of its own; `betweenCommits`, when given, is called between the two.
    void StartUp(const std::filesystem::path& saveFile, const std::function<void()>& betweenCommits = {});
    // Step index >= 1: one rule; returns its name for the report.
    std::string Step(int index);
    // Closes the save.
    void Close();

private:
    std::string RunOneRule();

    std::uint64_t seed_;
    std::mt19937_64 choice_;
    std::unique_ptr<platform::KeyValueStore> store_;
    int pendingDungeon_ = -1;  // a started dungeon battle waiting to be settled
};

// The save slot the sequence plays in (the game's own).
constexpr int kSaveSlot = 2;

}  // namespace killharness
