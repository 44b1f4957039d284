// frostknight-sim: runs real battles with the game's own battle code, headless, on the fixed step.
//
//   frostknight-sim (--level N | --dungeon N) [formation] [--seed S] [--runs R] [--csv]
//   frostknight-sim --campaign [--profile FILE] [--from A] [--to B] [--every K] [--seed S] [--runs R] [--csv]
//                              [--jobs N]
//
// Formation: --save DIR (the formation of a saved game: DIR/frostknight.db, copied, never written), or
// one --hero ID[:LEVEL[:STAR[:SKILL,SKILL...[:EQUIP/LEVEL/STAR,...]]]] per hero. --commander L sets the
// commander level (dungeon enemies follow it). --assets DIR picks the content folder.
#include <algorithm>
#include <array>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "battle/BattleSimulation.h"
#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "battle/BattlePanel.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/media/PlaceholderArt.h"
#include "shell/GameArt.h"
#include "platform/KeyValueStore.h"
#include "platform/Paths.h"
#include "player/DateTime.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "rules/RuleSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: frostknight-sim (--level N | --dungeon N | --campaign) [options]\n"
    "  --save DIR        formation of a saved game (DIR/frostknight.db; copied, never changed)\n"
    "  --hero SPEC       ID[:LEVEL[:STAR[:SKILL,SKILL...[:EQUIP/LEVEL/STAR,...]]]] (repeatable)\n"
    "  --commander L     commander level (default: the save's, or 1)\n"
    "  --seed S          first random seed (default 1); run r uses S + r\n"
    "  --runs R          battles per level or dungeon (default 1)\n"
    "  --csv             machine-readable output\n"
    "  --campaign        sweep campaign levels with the progression profile; per level: wins, average\n"
    "                    stars, time, survival, hurt (damage the heroes took / the formation's whole life)\n"
    "                    and the fewest stars of any run (-1 lost); trivial = 3 stars in every run with\n"
    "                    hurt under 0.15\n"
    "  --profile FILE    progression profile (default: sim/profile.json in the shared data folder)\n"
    "  --from A --to B   levels of the sweep (default all)\n"
    "  --every K         every K-th level of the sweep (default 1)\n"
    "  --jobs N          sweep in N worker processes (default 1); the output is the same as with one\n"
    "  --assets DIR      the game's content folder\n"
    "  --max-seconds T   stop a battle after T s of battle clock (default 1800)\n"
    "  --screenshot FILE with --level/--dungeon: draw the battle headless after --at seconds and save a PNG\n"
    "  --at SECONDS      battle time of the screenshot (default 20)\n";

struct Options {
    std::optional<int> level, dungeon;
    bool campaign = false;
    std::optional<std::string> save;
    std::vector<SimHeroSpec> heroes;
    std::optional<int> commander;
    std::uint64_t seed = 1;
    int runs = 1;
    bool csv = false;
    std::string profile;
    int from = 1, to = 1 << 30, every = 1, jobs = 1;
    std::string assets;
    double maxSeconds = 1800;
    std::string screenshot;
    double at = 20;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "frostknight-sim: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

int ToInt(const std::string& s, const char* what) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used);
        if (used != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (const std::exception&) {
        Fail(std::string(what) + " needs a number, got \"" + s + "\"");
    }
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

SimHeroSpec ParseHero(const std::string& text) {
    const auto parts = Split(text, ':');
    if (parts.empty()) Fail("empty --hero");
    SimHeroSpec h;
    h.heroId = ToInt(parts[0], "--hero id");
    if (parts.size() > 1 && !parts[1].empty()) h.level = ToInt(parts[1], "--hero level");
    if (parts.size() > 2 && !parts[2].empty()) h.star = ToInt(parts[2], "--hero star");
    if (parts.size() > 3 && !parts[3].empty()) {
        for (const auto& s : Split(parts[3], ',')) h.warSkills.push_back(ToInt(s, "--hero war-skill"));
    }
    if (parts.size() > 4 && !parts[4].empty()) {
        for (const auto& e : Split(parts[4], ',')) {
            const auto f = Split(e, '/');
            SimEquipmentSpec spec;
            spec.itemId = ToInt(f.at(0), "--hero equipment");
            if (f.size() > 1) spec.level = ToInt(f[1], "--hero equipment level");
            if (f.size() > 2) spec.star = ToInt(f[2], "--hero equipment star");
            h.equipment.push_back(spec);
        }
    }
    return h;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--level") o.level = ToInt(value(), "--level");
        else if (a == "--dungeon") o.dungeon = ToInt(value(), "--dungeon");
        else if (a == "--campaign") o.campaign = true;
        else if (a == "--save") o.save = value();
        else if (a == "--hero") o.heroes.push_back(ParseHero(value()));
        else if (a == "--commander") o.commander = ToInt(value(), "--commander");
        else if (a == "--seed") o.seed = static_cast<std::uint64_t>(std::stoull(value()));
        else if (a == "--runs") o.runs = std::max(1, ToInt(value(), "--runs"));
        else if (a == "--csv") o.csv = true;
        else if (a == "--profile") o.profile = value();
        else if (a == "--from") o.from = ToInt(value(), "--from");
        else if (a == "--to") o.to = ToInt(value(), "--to");
        else if (a == "--every") o.every = std::max(1, ToInt(value(), "--every"));
        else if (a == "--jobs") o.jobs = std::clamp(ToInt(value(), "--jobs"), 1, 64);
        else if (a == "--assets") o.assets = value();
        else if (a == "--max-seconds") o.maxSeconds = std::stod(value());
        else if (a == "--screenshot") o.screenshot = value();
        else if (a == "--at") o.at = std::stod(value());
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else Fail("unknown option \"" + a + "\"");
    }
    if (!o.campaign && !o.level && !o.dungeon) Fail("say --level N, --dungeon N or --campaign");
    // Content and profile: given, else the shared data (beside the program, the XDG data folders; a
    // build uses its checkout).
    const auto content = platform::FindContentDir(o.assets);
    if (content.path.empty()) Fail("no content folder: " + content.Describe());
    o.assets = content.path.string();
    if (o.campaign && o.profile.empty()) {
        const auto profile = platform::FindSharedData("sim/profile.json", FK_SIM_PROFILE);
        if (profile.path.empty()) Fail("no progression profile (--profile FILE): " + profile.Describe());
        o.profile = profile.path.string();
    }
    return o;
}

// A private copy of the player state: a temporary store, read as the game reads slot 2. Nothing of it
// outlives the run, so its saves are never synced to the disk.
class Scratch {
public:
    explicit Scratch(const std::optional<std::string>& save) {
        dir_ = fs::temp_directory_path() / ("frostknight-sim-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (save) {
            const fs::path src = fs::path(*save) / "frostknight.db";
            if (!fs::exists(src)) Fail("no saved game at " + src.string());
            for (const char* ext : {"", "-wal", "-shm"}) {
                const fs::path f = src.string() + ext;
                if (fs::exists(f)) fs::copy_file(f, dir_ / ("frostknight.db" + std::string(ext)));
            }
        }
        store_ = std::make_unique<platform::KeyValueStore>(dir_ / "frostknight.db", platform::Durability::Scratch);
        PlayerDatas::SetStore(store_.get());
        PlayerDatas::ResetPlayerDatas();
        PlayerDatas::ReadPlayerDatas(2);
        PlayerDatas::currentGuide = enGuide::End;
    }
    ~Scratch() {
        PlayerDatas::SetStore(nullptr);
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    std::unique_ptr<platform::KeyValueStore> store_;
};

std::string OutcomeText(const BattleOutcome& r) {
    if (r.timedOut) return "timeout";
    if (!r.won) return "defeat";
    return std::to_string(r.stars) + "star";
}

void PrintRun(const Options& o, const std::string& what, int run, std::uint64_t seed, const BattleOutcome& r) {
    if (o.csv) {
        std::printf("%s,%d,%llu,%s,%d,%d,%d,%d,%d,%d,%d", what.c_str(), run, static_cast<unsigned long long>(seed),
                    OutcomeText(r).c_str(), r.stars, r.battleTime, r.survivors, r.heroes, r.killed, r.enemiesTotal,
                    r.towerHits);
        for (const auto& h : r.heroTotals) std::printf(",%d:%lld:%lld", h.unitId, h.damage, h.healing);
        std::printf("\n");
        return;
    }
    std::printf("%s run %d (seed %llu): %s, %d s, survivors %d/%d, enemies killed %d/%d, tower hits %d\n",
                what.c_str(), run, static_cast<unsigned long long>(seed), OutcomeText(r).c_str(), r.battleTime,
                r.survivors, r.heroes, r.killed, r.enemiesTotal, r.towerHits);
    for (const auto& h : r.heroTotals) {
        std::printf("    %-20s id %d  damage %lld  healing %lld  attacks %d%s\n", h.name.c_str(), h.unitId, h.damage,
                    h.healing, h.attacks, h.died ? "  (fell)" : "");
    }
}

struct Summary {
    int runs = 0, wins = 0, timeouts = 0;
    int stars[4] = {0, 0, 0, 0};
    void Add(const BattleOutcome& r) {
        ++runs;
        if (r.timedOut) ++timeouts;
        if (r.won) {
            ++wins;
            if (r.stars >= 0 && r.stars <= 3) ++stars[r.stars];
        }
    }
};

void PrintSummary(const Options& o, const Summary& s) {
    const double rate = s.runs ? 100.0 * s.wins / s.runs : 0.0;
    if (o.csv) {
        std::printf("summary,%d,%d,%.1f,%d,%d,%d,%d,%d\n", s.runs, s.wins, rate, s.stars[0], s.stars[1], s.stars[2],
                    s.stars[3], s.timeouts);
        return;
    }
    std::printf("summary: %d runs, win rate %.1f%%, stars 0:%d 1:%d 2:%d 3:%d%s\n", s.runs, rate, s.stars[0],
                s.stars[1], s.stars[2], s.stars[3], s.timeouts ? (", timeouts " + std::to_string(s.timeouts)).c_str() : "");
}

// ---- campaign profile ----

// A level is trivial for the profile when every run ends with 3 stars and the enemies dealt less than
// this share of the formation's whole life: the heroes were never under pressure.
constexpr double kTrivialHurt = 0.15;

struct Profile {
    int levels = 1000, formationStart = 1, formationEvery = 8, formationMax = 5;
    double qualityStart = 1, qualityGain = 3, qualityExponent = 0.9;
    int heroLevelStart = 1, heroLevelEnd = 100, heroStarEnd = 22, equipLevelEnd = 76;
    double equipQualityEnd = 5, equipQualityExponent = 0.8;
    int equipPiecesEvery = 6, commanderLevelEnd = 60, tutorialHero = 125;
    int heroLevelOffset = 0;  // heroes stand this many levels off the commander (or the linear ramp)
    // When above 0 the commander level is earned as in the game: this many stars per cleared level, ten
    // experience a star, at most one commander level per battle; heroes stand at the commander level.
    double starsPerLevel = 0;
    bool formationRound = false;  // one more hero every formationEvery levels, counted to the nearest
    bool mixQualities = false;    // a fractional quality mixes two qualities over the formation
};

Profile LoadProfile(const std::string& path) {
    Profile p;
    std::ifstream in(path);
    if (!in) Fail("no profile at " + path);
    nlohmann::json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        Fail("profile " + path + " is not valid JSON: " + e.what());
    }
    auto get = [&](const char* k, auto& v) {
        if (j.contains(k)) v = j[k].get<std::decay_t<decltype(v)>>();
    };
    get("levels", p.levels); get("formationStart", p.formationStart); get("formationEvery", p.formationEvery);
    get("formationMax", p.formationMax); get("qualityStart", p.qualityStart); get("qualityGain", p.qualityGain);
    get("qualityExponent", p.qualityExponent); get("heroLevelStart", p.heroLevelStart);
    get("heroLevelEnd", p.heroLevelEnd); get("heroStarEnd", p.heroStarEnd); get("equipLevelEnd", p.equipLevelEnd);
    get("equipQualityEnd", p.equipQualityEnd); get("equipQualityExponent", p.equipQualityExponent);
    get("equipPiecesEvery", p.equipPiecesEvery); get("commanderLevelEnd", p.commanderLevelEnd);
    get("tutorialHero", p.tutorialHero); get("starsPerLevel", p.starsPerLevel);
    get("formationRound", p.formationRound); get("mixQualities", p.mixQualities);
    get("heroLevelOffset", p.heroLevelOffset);
    return p;
}

// The formation the profile expects at campaign level n.
std::vector<SimHeroSpec> ProfileFormation(const Profile& p, int n, int* commander) {
    const double x = p.levels > 1 ? static_cast<double>(n - 1) / (p.levels - 1) : 0.0;
    const int every = std::max(1, p.formationEvery);
    const int count = std::min(p.formationMax, p.formationStart + (p.formationRound ? (n - 1 + every / 2) / every : (n - 1) / every));
    const double qualityIndex = p.qualityStart + p.qualityGain * std::pow(x, p.qualityExponent);
    const double equipQualityIndex = p.equipQualityEnd * std::pow(x, p.equipQualityExponent);
    // The i-th of `of` heroes: with mixing, a share of the formation holds the next quality up, so the
    // formation's average quality is the fractional index.
    auto qualityOf = [&](double index, std::size_t i, std::size_t of) {
        const double q = p.mixQualities ? std::floor(index + (static_cast<double>(i) + 0.5) / static_cast<double>(std::max<std::size_t>(1, of)))
                                        : std::round(index);
        return std::clamp(static_cast<int>(q), 0, 5);
    };
    int level = std::clamp(static_cast<int>(std::lround(p.heroLevelStart + (p.heroLevelEnd - p.heroLevelStart) * x)), 1, 100);
    *commander = std::max(1, static_cast<int>(std::lround(1 + (p.commanderLevelEnd - 1) * x)));
    if (p.starsPerLevel > 0) {
        double exp = p.starsPerLevel * GameDatas::LevelStarPlayerExp * (n - 1);
        int c = 1;
        for (const int* need = GameDatas::playerLevelExpDatas.find(c); need && exp >= *need && c < n;
             need = GameDatas::playerLevelExpDatas.find(c)) {
            exp -= *need;
            ++c;
        }
        *commander = c;
        level = std::clamp(c, 1, p.heroLevelEnd);
    }
    level = std::clamp(level + p.heroLevelOffset, 1, 100);
    const int star = std::clamp(static_cast<int>(std::lround(p.heroStarEnd * x)), 0, 25);
    const int equipLevel = std::clamp(static_cast<int>(std::lround(1 + (p.equipLevelEnd - 1) * x)), 1, 100);
    const int pieces = std::min(6, 1 + (n - 1) / std::max(1, p.equipPiecesEvery));

    // Heroes of the expected quality in table order, alternating melee and ranged; the tutorial hero first.
    std::map<int, std::vector<int>> melee, ranged;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        const HeroData* h = GameDatas::FindHeroData(id);
        if (!h) continue;
        (h->battleUnitItemType == enBattleUnitType::Melee ? melee : ranged)[static_cast<int>(h->itemQuality)].push_back(id);
    }
    const auto slotCount = static_cast<std::size_t>(std::max(0, count));
    std::vector<int> ids;
    auto taken = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (std::size_t i = 0; i < slotCount; ++i) {
        const int q = qualityOf(qualityIndex, i, slotCount);
        const HeroData* tutorial = GameDatas::FindHeroData(p.tutorialHero);
        if (i == 0 && tutorial && (n <= 3 || static_cast<int>(tutorial->itemQuality) == q)) {
            ids.push_back(p.tutorialHero);
            continue;
        }
        int pick = 0;
        const std::array<std::map<int, std::vector<int>>*, 2> sides =
            i % 2 == 0 ? std::array{&melee, &ranged} : std::array{&ranged, &melee};
        // A quality with too few heroes lends the place to the next one down.
        for (int want = q; want >= 0 && !pick; --want) {
            for (auto* side : sides) {
                for (int id : (*side)[want]) {
                    if (!pick && !taken(id)) pick = id;
                }
            }
        }
        if (pick) ids.push_back(pick);
    }
    std::vector<SimHeroSpec> out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const HeroData* data = GameDatas::FindHeroData(ids[i]);
        const int quality = data ? static_cast<int>(data->itemQuality) : 0;
        // War-skills of the hero's quality, one per open slot.
        std::vector<int> warSkills;
        for (const auto& [id, s] : GameDatas::skillDatas) {
            if (s.skillType == enSkillType::ZhanJi && static_cast<int>(s.skillQuality) == quality) warSkills.push_back(id);
        }
        // Equipment: per slot the piece of the expected quality.
        const int equipQuality = qualityOf(equipQualityIndex, i, ids.size());
        std::map<enEquipmentPosition, int> equipment;
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            const EquipmentData* e = GameDatas::FindEquipmentData(id);
            if (e && static_cast<int>(e->itemQuality) == equipQuality && !equipment.contains(e->position)) equipment[e->position] = id;
        }
        SimHeroSpec h;
        h.heroId = ids[i];
        h.level = level;
        h.star = star;
        const int slots = std::min(GameDatas::MaxFightingSkillCount, star / GameDatas::UnlockGainSkillStarCount);
        for (int s = 0; s < slots && !warSkills.empty(); ++s) {
            h.warSkills.push_back(warSkills[(i * 3 + static_cast<std::size_t>(s)) % warSkills.size()]);
        }
        int given = 0;
        for (const auto& [pos, id] : equipment) {
            if (given++ >= pieces) break;
            h.equipment.push_back({id, equipLevel, 0});
        }
        out.push_back(h);
    }
    return out;
}

// Draws one battle headless with the placeholder art after `at` seconds of battle clock.
int Screenshot(const Options& o, enBattleType type, int para) {
    engine::AppConfig config;
    config.headless = true;
    config.width = 1920;
    config.height = 1080;
    engine::App app(config);
    if (!app.Ok()) {
        std::fprintf(stderr, "frostknight-sim: no headless surface: %s\n", app.Error().c_str());
        return 1;
    }
    engine::PlaceholderArt art;
    RegisterGameArt(art);
    art.Install();
    engine::Node* node = app.Root().CreateChild("BattlePanel");
    auto* panel = node->AddComponent<BattlePanel>();
    panel->canvasSize = app.GetCanvas().LogicalSize();
    CommonFunctions::SetRandomSeed(o.seed);
    panel->DoGameStart(type, para);
    engine::Time::SetTimeScale(1.0f);
    panel->gameSpeed = 1.0f;
    const auto frames = static_cast<int>(o.at * 60.0);
    for (int i = 0; i < frames && !panel->IsOver(); ++i) app.RunFrame();
    const bool ok = app.SaveScreenshot(o.screenshot);
    std::printf("%s at %.1f s (%d heroes, %zu enemies on the field): %s\n", o.screenshot.c_str(), panel->Now(),
                static_cast<int>(panel->teammateBattleUnitItemList.size()), panel->enemyBattleUnitItemList.size(),
                ok ? "saved" : "failed");
    panel->ExitBattle();
    return ok ? 0 : 1;
}

// ---- campaign sweep ----

// One level of a sweep, summed over its runs: plain numbers, so a worker process can hand it over as bytes.
struct LevelResult {
    int id = 0, power = 0, value = 0, heroes = 0;
    int wins = 0, runs = 0, starSum = 0, timeSum = 0, survivorSum = 0, heroSum = 0, minStars = 3;
    long long hurtSum = 0, lifeTotal = 0;
};

// The sweep's player has every task claimed: tasks never touch a battle, and an open battle-value
// task would add up the formation's battle value again after every piece the set-up hands out.
void ClaimEveryTask() {
    if (!PlayerDatas::playerTaskData) return;
    for (const auto& [taskId, task] : GameDatas::taskDatas) {
        PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(taskId, enTaskStatus::Claim);
    }
}

// Fights one level with the profile's formation. Each level meets the same formation and the same
// random draws whatever ran before it in this process, so a level's result does not depend on which
// worker runs it or on the levels before it.
LevelResult SweepLevel(const Options& o, const Profile& profile, int id) {
    LevelResult r;
    r.id = id;
    int commander = 1;
    const auto formation = ProfileFormation(profile, id, &commander);
    // New pieces of equipment roll their entries from the game's random source: seed it by the level
    // alone, so a level meets the same formation whatever the sweep ran before it.
    CommonFunctions::SetRandomSeed(static_cast<std::uint64_t>(id));
    // Fresh heroes and pieces in formation order: the battle walks the hero list in its order, so a
    // list grown by earlier levels would change the battle.
    PlayerDatas::playerHeroDataList.clear();
    PlayerDatas::playerEquipmentDataList.clear();
    try {
        // One rule around the whole set-up: each part of the save is written once, not once per piece.
        // A rule failing inside it fails the whole set-up, and the sweep stops here.
        rules::RuleScope scope;
        for (const auto& hero : SetUpFormation(formation)) r.lifeTotal += hero->GetHeroAttributes().maxBlood;
        scope.Finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frostknight-sim: the formation of level %d cannot be set up: %s\n", id, e.what());
        std::exit(1);
    }
    r.heroes = static_cast<int>(formation.size());
    r.value = GameCore::GetPlayerBattleValue();
    r.power = GameCore::GetGameLevelZhanLi(id);
    for (int run = 0; run < o.runs; ++run) {
        PlayerDatas::set_playerLevel(o.commander.value_or(commander));
        const BattleOutcome b = RunHeadlessBattle(enBattleType::GameLevel, id, o.seed + static_cast<std::uint64_t>(run), o.maxSeconds);
        ++r.runs;
        if (b.won) {
            ++r.wins;
            r.starSum += b.stars;
        }
        r.minStars = std::min(r.minStars, b.won ? b.stars : -1);
        r.hurtSum += b.enemyDamage;
        r.timeSum += b.battleTime;
        r.survivorSum += b.survivors;
        r.heroSum += b.heroes;
    }
    return r;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sweeps the levels `ids` in order and hands each result to `emit` in that order. With more than one
// job, worker processes share the levels by turns (level i goes to worker i mod N, so early short
// levels and late long ones spread evenly) and each streams its results through a pipe; the parent
// reads them back in level order. Processes rather than threads: the game's tables and the player
// state are process-wide statics that every battle reads and writes. Each worker has its own scratch
// save. False when a worker died or sent less than it owed.
template <typename Emit>
bool SweepCampaign(const Options& o, const Profile& profile, const std::vector<int>& ids, Emit emit) {
    const int jobs = std::max(1, std::min<int>(o.jobs, static_cast<int>(ids.size())));
    if (jobs <= 1) {
        Scratch scratch(o.save);
        ClaimEveryTask();
        for (int id : ids) emit(SweepLevel(o, profile, id));
        return true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<int> pipes;
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) Fail("cannot open a pipe for a sweep worker");
        const pid_t pid = ::fork();
        if (pid < 0) Fail("cannot start a sweep worker");
        if (pid == 0) {
            ::close(fds[0]);
            for (int fd : pipes) ::close(fd);
            int code = 0;
            {
                Scratch scratch(o.save);
                ClaimEveryTask();
                for (std::size_t i = static_cast<std::size_t>(w); i < ids.size(); i += static_cast<std::size_t>(jobs)) {
                    const LevelResult r = SweepLevel(o, profile, ids[i]);
                    if (!WriteAll(fds[1], &r, sizeof r)) {
                        code = 1;
                        break;
                    }
                }
            }
            ::close(fds[1]);
            std::fflush(stderr);
            ::_exit(code);
        }
        ::close(fds[1]);
        pipes.push_back(fds[0]);
        workers.push_back(pid);
    }
    bool ok = true;
    for (std::size_t i = 0; i < ids.size() && ok; ++i) {
        LevelResult r;
        ok = ReadAll(pipes[i % pipes.size()], &r, sizeof r) && r.id == ids[i];
        if (ok) emit(r);
    }
    for (int fd : pipes) ::close(fd);
    for (pid_t pid : workers) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    engine::SetLogSink([](bool isError, const std::string& line) {
        if (isError) std::fprintf(stderr, "%s\n", line.c_str());
    });
    engine::Resources::SetRoot(o.assets);
    GameDatas::SetAssetsRoot(o.assets);
    if (auto error = GameDatas::TryLoadGameDatas()) {
        std::fprintf(stderr, "frostknight-sim: the tables cannot be loaded: %s\n", error->what());
        return 1;
    }
    GameCore::SetServerTime(*DateTime::FromParts(2026, 1, 1, 8, 0, 0), 0);
    GameCore::SetMonotonicMillisecondsSource([] { return std::int64_t{0}; });
    if (!o.campaign) {
        Scratch scratch(o.save);
        if (!o.heroes.empty()) SetUpFormation(o.heroes);
        const int savedCommander = PlayerDatas::playerLevel();
        const enBattleType type = o.level ? enBattleType::GameLevel : enBattleType::Dungeons;
        const int para = o.level ? *o.level : *o.dungeon;
        if (type == enBattleType::GameLevel ? !GameDatas::levelDatas.contains(para) : !GameDatas::dungenonsDatas.contains(para)) {
            Fail("no such " + std::string(o.level ? "level " : "dungeon ") + std::to_string(para));
        }
        if (!o.screenshot.empty()) {
            PlayerDatas::set_playerLevel(o.commander.value_or(savedCommander));
            return Screenshot(o, type, para);
        }
        const std::string what = (o.level ? "level " : "dungeon ") + std::to_string(para);
        if (o.csv) std::printf("battle,run,seed,outcome,stars,time,survivors,heroes,killed,enemies,towerHits,hero:damage:healing...\n");
        else std::printf("%s, battle value %d, enemy power %s\n", what.c_str(), GameCore::GetPlayerBattleValue(),
                         o.level ? std::to_string(GameCore::GetGameLevelZhanLi(para)).c_str() : "-");
        Summary s;
        for (int run = 0; run < o.runs; ++run) {
            PlayerDatas::set_playerLevel(o.commander.value_or(savedCommander));
            const std::uint64_t seed = o.seed + static_cast<std::uint64_t>(run);
            const BattleOutcome r = RunHeadlessBattle(type, para, seed, o.maxSeconds);
            PrintRun(o, what, run, seed, r);
            s.Add(r);
        }
        PrintSummary(o, s);
        return 0;
    }

    const Profile profile = LoadProfile(o.profile);
    std::vector<int> ids;
    for (const auto& [id, level] : GameDatas::levelDatas) {
        if (id >= o.from && id <= o.to && (id - o.from) % o.every == 0) ids.push_back(id);
    }
    if (o.csv) std::printf("level,enemyPower,battleValue,heroes,wins,runs,avgStars,avgTime,survivalRate,hurt,minStars\n");
    else std::printf("%6s %12s %12s %6s %8s %8s %8s %9s %6s\n", "level", "enemyPower", "battleValue", "heroes", "win", "stars", "time", "survival", "hurt");
    std::fflush(stdout);
    int levels = 0, winnable = 0, trivial = 0;
    std::vector<int> lost;
    const bool ok = SweepCampaign(o, profile, ids, [&](const LevelResult& r) {
        const double avgStars = static_cast<double>(r.starSum) / r.runs;
        const double avgTime = static_cast<double>(r.timeSum) / r.runs;
        const double survival = r.heroSum ? static_cast<double>(r.survivorSum) / r.heroSum : 0.0;
        // Damage the enemies dealt to the heroes, as a share of the formation's whole life (healing can
        // push it above 1).
        const double hurt = r.lifeTotal ? static_cast<double>(r.hurtSum) / r.runs / static_cast<double>(r.lifeTotal) : 0.0;
        ++levels;
        if (r.wins > 0) ++winnable; else lost.push_back(r.id);
        if (r.minStars == 3 && hurt < kTrivialHurt) ++trivial;
        if (o.csv) std::printf("%d,%d,%d,%d,%d,%d,%.2f,%.1f,%.2f,%.3f,%d\n", r.id, r.power, r.value, r.heroes, r.wins, r.runs, avgStars, avgTime, survival, hurt, r.minStars);
        else std::printf("%6d %12d %12d %6d %4d/%-3d %8.2f %8.1f %9.2f %6.3f\n", r.id, r.power, r.value, r.heroes, r.wins, r.runs, avgStars, avgTime, survival, hurt);
        std::fflush(stdout);
    });
    if (!ok) {
        std::fprintf(stderr, "frostknight-sim: a sweep worker failed\n");
        return 1;
    }
    if (!o.csv) {
        std::printf("sweep: %d levels, %d winnable by the profile, %d trivial (3 stars in every run, enemies dealt under %.0f%% of the formation's life)\n",
                    levels, winnable, trivial, kTrivialHurt * 100);
        if (!lost.empty()) {
            std::printf("lost levels:");
            for (int id : lost) std::printf(" %d", id);
            std::printf("\n");
        }
    }
    return 0;
}
