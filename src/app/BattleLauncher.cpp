/*
 * Runs a single battle straight from the command line, without the rest of the game's screens.
 * TakeBattleLaunchOptions picks its options out of the argument list and has ParseBattleFormation
 * read the team; RunBattleLaunch then loads the tables, prepares the player data, builds the
 * battle panel and runs frames until the battle is left. The player data is global state in
 * PlayerDatas: with a given formation it is backed by a store in a temporary folder, so the
 * player's own save is not the one in use; otherwise it is read from the save passed in.
 */
#include "app/BattleLauncher.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "battle/BattlePanel.h"
#include "data/CommonFunctions.h"
#include "battle/hud/BattleHud.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/media/Audio.h"
#include "engine/media/PlaceholderArt.h"
#include "platform/KeyValueStore.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "engine/Screen.h"
#include "shell/GameArt.h"
#include "shell/PromptPanel.h"
#include "shell/StartUp.h"

namespace {

// Accepts a number only if it fills the whole text: "10a" and " 10" fail. On failure out may
// already hold the digits read so far, so it counts only when the result is true.
bool ParseWhole(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// A temporary folder removed again when the run ends.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "frostknight_battle_XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in the buffer. If it fails, path stays
        // empty, which the caller checks and the destructor skips.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// The shell's services for a battle of its own: prompts on the screen as in the game; no server link
// here, so the player summary is not sent (the rules' default: one info line).
class LaunchServices : public ShellGameServices {
public:
    void UploadPlayerData() override { IGameServices::UploadPlayerData(); }
};

}  // namespace

const char* const kNoFormationMessage =
    "the saved game has no formation: place heroes on the formation screen first, or give a team for this "
    "run with --formation \"heroId:level:star,...\" (for example --formation \"111:10:1,113:10:1\"; hero ids "
    "are the first column of assets/GameDatas/HeroDatas)";

std::optional<std::vector<BattleLaunchHero>> ParseBattleFormation(std::string_view text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::vector<BattleLaunchHero>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::vector<BattleLaunchHero> heroes;
    std::size_t start = 0;
    // With <= instead of <, empty text and a trailing comma still yield one empty entry, which is
    // then refused. A last entry without a comma after it ends the loop through the break below.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view entry = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t a = entry.find(':');
        const std::size_t b = a == std::string_view::npos ? a : entry.find(':', a + 1);
        BattleLaunchHero hero;
        // An entry needs exactly two colons. In "111:10:1" they are at a = 3 and b = 6, which
        // gives hero 111, level 10 and star 1. The test for a missing colon comes first because
        // the positions after it are computed from a and b.
        if (b == std::string_view::npos || entry.find(':', b + 1) != std::string_view::npos ||
            !ParseWhole(entry.substr(0, a), hero.heroId) || !ParseWhole(entry.substr(a + 1, b - a - 1), hero.level) ||
            !ParseWhole(entry.substr(b + 1), hero.star)) {
            return fail("formation entry \"" + std::string(entry) + "\" is not heroId:level:star");
        }
        if (hero.heroId <= 0 || hero.level < 1 || hero.level > GameDatas::MaxHeroLevel || hero.star < 0 ||
            hero.star > GameDatas::MaxHeroStar) {
            return fail("formation entry \"" + std::string(entry) + "\" is out of range (level 1.." +
                        std::to_string(GameDatas::MaxHeroLevel) + ", star 0.." + std::to_string(GameDatas::MaxHeroStar) +
                        ")");
        }
        heroes.push_back(hero);
        if (comma == text.size()) break;
    }
    if (heroes.size() > 5) return fail("a formation holds at most five heroes");
    return heroes;
}

// Returns nothing when no battle is asked for, and throws std::invalid_argument for a wrong use.
// In both cases args stays as it was; on success it keeps just the arguments not taken here. If an
// option is repeated, the last value counts.
std::optional<BattleLaunchOptions> TakeBattleLaunchOptions(std::vector<std::string>& args) {
    std::vector<std::string> rest;
    BattleLaunchOptions options;
    bool battle = false, dungeon = false;
    std::optional<std::string> formation;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "--battle" && arg != "--dungeon" && arg != "--formation") {
            rest.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) throw std::invalid_argument("option " + arg + " needs a value");
        // The next argument is taken as the value whatever it looks like, so "--battle --dungeon"
        // fails as a bad id.
        const std::string& value = args[++i];
        if (arg == "--formation") {
            formation = value;
            continue;
        }
        int id = 0;
        if (!ParseWhole(value, id) || id <= 0) {
            throw std::invalid_argument(arg + " needs a positive id, got \"" + value + "\"");
        }
        (arg == "--battle" ? battle : dungeon) = true;
        options.type = arg == "--battle" ? enBattleType::GameLevel : enBattleType::Dungeons;
        options.para = id;
    }
    if (battle && dungeon) throw std::invalid_argument("--battle and --dungeon cannot be used together");
    if (!battle && !dungeon) {
        if (formation) throw std::invalid_argument("--formation needs --battle or --dungeon");
        return std::nullopt;
    }
    if (formation) {
        std::string why;
        options.formation = ParseBattleFormation(*formation, &why);
        if (!options.formation) throw std::invalid_argument(why);
    }
    args = std::move(rest);
    return options;
}

// Returns 0 after a run and 1 after a failure, which is logged and also printed to stderr. Without
// a formation in the options, run.store must be set and hold at least one placed hero.
int RunBattleLaunch(engine::App& app, const BattleLaunchOptions& options, const BattleLaunchRun& run) {
    auto fail = [](const std::string& why) {
        engine::LogError(why);
        std::fprintf(stderr, "frostknight: %s\n", why.c_str());
        return 1;
    };
    if (const auto error = GameDatas::TryLoadGameDatas()) return fail(std::string("tables: ") + error->what());
    if (options.type == enBattleType::GameLevel ? !GameDatas::levelDatas.find(options.para)
                                                : !GameDatas::dungenonsDatas.find(options.para)) {
        return fail((options.type == enBattleType::GameLevel ? "no level " : "no dungeon ") + std::to_string(options.para));
    }

    GameCore::Init();
    PlayerDatas::onStartTimer = nullptr;
    PlayerDatas::onUploadPlayerData = nullptr;
    // Declared before the store that lives in it, so the store is closed before the folder is
    // removed.
    TempFolder temp;
    std::unique_ptr<platform::KeyValueStore> throwaway;
    try {
        if (options.formation) {
            if (temp.path.empty()) return fail("cannot make a temporary folder for the formation's save");
            throwaway = std::make_unique<platform::KeyValueStore>(temp.path / "battle.db");
            PlayerDatas::SetStore(throwaway.get());
        } else {
            if (!run.store) return fail("no save to read the formation from");
            PlayerDatas::SetStore(run.store);
        }
        PlayerDatas::ReadPlayerDatas(2);
    } catch (const std::exception& error) {
        return fail(std::string("save: ") + error.what());
    }
    if (!options.formation) {
        const bool placed = std::any_of(PlayerDatas::playerHeroDataList.begin(), PlayerDatas::playerHeroDataList.end(),
                                        [](const auto& h) { return h && h->arrayingPositionId != -1; });
        if (!placed) {
            PlayerDatas::SetStore(nullptr);
            return fail(kNoFormationMessage);
        }
    }
    if (options.formation) {
        // A position of -1 means not placed. Heroes the fresh save already holds are taken off the
        // field first, so that just the wanted ones fight, at positions 0, 1, 2 and so on in the
        // order given.
        for (const auto& h : PlayerDatas::playerHeroDataList) h->arrayingPositionId = -1;
        int position = 0;
        for (const BattleLaunchHero& wanted : *options.formation) {
            if (!GameDatas::FindHeroData(wanted.heroId)) return fail("no hero " + std::to_string(wanted.heroId));
            auto hero = std::dynamic_pointer_cast<PlayerHeroData>(GameCore::AddPlayerItem(wanted.heroId, 1));
            if (!hero) {
                // When adding gives back no hero, one already in the list is used, provided it has
                // no position yet. An id given twice therefore cannot move a hero placed a moment
                // ago.
                for (const auto& h : PlayerDatas::playerHeroDataList) {
                    if (h->itemId == wanted.heroId && h->arrayingPositionId == -1) hero = h;
                }
            }
            if (!hero) return fail("cannot place hero " + std::to_string(wanted.heroId));
            hero->set_heroLevel(wanted.level);
            hero->set_heroStar(wanted.star);
            hero->arrayingPositionId = position++;
        }
    }

    engine::PlaceholderArt art;
    RegisterGameArt(art);
    art.Install();
    // The callbacks below hold references to audio and left, so both have to outlive the panel; it
    // is destroyed further down, before this function returns.
    engine::Audio audio;
    bool left = false;

    engine::Node* node = app.Root().CreateChild("BattlePanel");
    auto* panel = node->AddComponent<BattlePanel>();
    panel->canvasSize = app.GetCanvas().LogicalSize();
    BattleHudServices services;
    services.playSound = [&audio](enSoundType sound, bool) {
        audio.PlayEffect("Audio/Sounds/" + std::string(EnumName(sound)));
    };
    services.switchMusic = [&audio](enSoundType sound) { audio.PlayMusic("Audio/Sounds/" + std::string(EnumName(sound))); };
    services.setMusicVolume = [&audio](float v) { audio.SetMusicVolume(v); };
    services.setEffectVolume = [&audio](float v) { audio.SetEffectVolume(v); };
    // Sets a flag instead of tearing the panel down, as this call comes from the battle itself;
    // the loop ends once the current frame is done.
    services.openReturnScreen = [&left](enBattleType, int) { left = true; };
    BattleHud::Create(*panel, services);
    // The floating prompt line over the battle, as in the game.
    engine::Node* screens = app.Root().CreateChild("Screens");
    screens->Stretch();
    screens->AddComponent<engine::ScreenStack>();
    PromptPanel::Create(*screens);
    GameCore::SetServices(std::make_shared<LaunchServices>());
    // As frostknight-sim --seed does: the game's source and the battle's outcome stream from the seed.
    if (run.seed) CommonFunctions::SetRandomSeed(*run.seed);
    // Starts the battle last, when the panel has its canvas size and HUD, and the prompt line and
    // the rules' services are in place.
    panel->DoGameStart(options.type, options.para, run.seed);

    int frames = 0;
    while (!app.QuitRequested() && !left) {
        // A maxFrames of 0 or less means no limit.
        if (run.maxFrames > 0 && frames >= run.maxFrames) break;
        app.RunPacedFrame();
        ++frames;
        if (run.onFrame) run.onFrame(frames);
    }
    engine::Log(left ? "战斗结束，退出" : app.QuitRequested() ? "窗口已关闭，退出战斗"
                                                           : "已运行 " + std::to_string(frames) + " 帧，退出战斗");
    int code = 0;
    // Taken while the battle is still on the screen. A failure changes the exit code but does not
    // skip the cleanup below.
    if (!run.screenshot.empty() && !app.SaveScreenshot(run.screenshot)) code = fail("cannot save the screenshot " + run.screenshot);
    node->DestroyImmediate();
    screens->DestroyImmediate();
    app.RunFrame();
    GameCore::SetServices(nullptr);
    engine::Time::SetTimeScale(1.0f);
    // PlayerDatas holds a plain pointer, so it is cleared before the temporary store is destroyed
    // on return.
    PlayerDatas::SetStore(nullptr);
    return code;
}
