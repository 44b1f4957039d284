// Opening a battle straight from the command line, for designers and testing:
//
//   frostknight --battle LEVEL [--formation "heroId:level:star,heroId:level:star,..."]
//   frostknight --dungeon ID   [--formation ...]
//
// Without --formation the battle is fought by the saved formation of the player's save and counts as
// if it was started from the formation screen (stars, drops and experience are kept; no dungeon
// attempt is taken). With --formation the heroes are made for this run only, in a throwaway save in a
// temporary folder, so a designer's team never touches the player's save. Up to five heroes, placed
// on the formation positions in the order given.
//
// Leaving the result screen (or quitting from the pause menu) ends the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/Enums.h"

namespace engine {
class App;
}
namespace platform {
class KeyValueStore;
}

struct BattleLaunchHero {
    int heroId = 0;
    int level = 1;
    int star = 0;
};

struct BattleLaunchOptions {
    enBattleType type = enBattleType::GameLevel;
    int para = 0;  // level id or dungeon id
    std::optional<std::vector<BattleLaunchHero>> formation;
};

// "heroId:level:star,..." -> the heroes; nullopt (and the reason in *error) when malformed: every
// entry needs three whole numbers, a positive id, a level of at least 1, a star of at least 0, and at
// most five entries.
std::optional<std::vector<BattleLaunchHero>> ParseBattleFormation(std::string_view text, std::string* error = nullptr);

// Takes --battle LEVEL, --dungeon ID and --formation TEAM out of args (the rest stays, in order).
// nullopt when neither --battle nor --dungeon is there (args untouched then). Throws
// std::invalid_argument with a readable message on a missing or malformed value, on both --battle
// and --dungeon, or on --formation without either.
std::optional<BattleLaunchOptions> TakeBattleLaunchOptions(std::vector<std::string>& args);

struct BattleLaunchRun {
    // The player's save, used without --formation; must already be open.
    platform::KeyValueStore* store = nullptr;
    // Stop after this many frames (0: until the window closes or the battle is left).
    int maxFrames = 0;
    // Saved after the last frame when not empty.
    std::string screenshot;
    // Seeds the battle's random source right before the battle starts, as frostknight-sim --seed does,
    // so the same seed, formation and level give the same battle (and headless, the same screenshot).
    std::optional<std::uint64_t> seed;
    // Called after each frame with the number of frames run (tools and tests look at the screen).
    std::function<void(int frame)> onFrame;
};

// The message for a battle from the saved formation when the save has no hero placed.
extern const char* const kNoFormationMessage;

// Loads the tables, reads the save (or makes the throwaway one), builds the battle field with its HUD
// under app.Root(), starts the battle and runs frames. Returns the exit code: 0 done, 1 the tables or
// the save could not be read, the level/dungeon or a hero is unknown, the saved formation is empty
// (kNoFormationMessage), or the screenshot failed. Prompts of the battle (the x2 unlock, the level-up
// line) float on the screen as in the game.
// The resource root must be set (engine::Resources::SetRoot) before.
int RunBattleLaunch(engine::App& app, const BattleLaunchOptions& options, const BattleLaunchRun& run);
