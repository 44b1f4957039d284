/*
 * Runs the game headless against a loopback server in the same process, and lets a test drive it
 * by node path and read back what is on show. Server works from a temporary folder with a fixed
 * clock. Game resets the statics, points its settings at a base address, builds the start-up scene
 * and steps it through Frame, which also waits for running HTTP work. Tests of the hub call
 * StartToHub first, then tap, settle and read. Much of the state is static, so two Game objects
 * alive at once would disturb each other.
 */
#include "HubFixture.h"

#include "shell/GameArt.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "data/CommonFunctions.h"
#include "support/GameStatics.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/media/AnimationView.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "net/Envelope.h"
#include "net/WebController.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/DialogController.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/ShellComponents.h"
#include "shell/StartUp.h"
#include "screens/tutorial/GuidePanel.h"
#include "support/ShotsDir.h"

namespace hubtest {

// ---- the server ----

Server::Server(std::vector<int> acceptedVersions) {
    const auto banned = folder_.Path() / "banned.txt";
    {
        // The inner scope closes the stream, so the word is on disk before the server is created.
        // Binary mode keeps the "\r\n" ending exactly as written.
        std::ofstream out(banned, std::ios::binary);
        out << kServerOnlyBannedWord << "\r\n";
    }
    GameServerOptions options;
    options.settings = fktest::LoopbackSettings(kKey);
    options.settings.bannedWordsFile = banned.string();
    options.settings.acceptedVersions = std::move(acceptedVersions);
    options.dataDir = folder_.Path();
    options.unixSecondsNow = [] { return kServerUnixNow; };
    options.log = [this](const std::string& line) { log_.Add(line); };
    server_ = std::make_unique<fktest::LoopbackServer>(std::move(options));
    port_ = server_->port();
}

// The server's log callback writes to log_ and its data lies in folder_, so it is stopped while
// both still exist, whatever the order of the members.
Server::~Server() { server_.reset(); }

// Hands signed forms straight to the request handler, without a socket. Scores fall with i, so the
// ranking is known beforehand: i = 0 has 90000, 40000 and pass level 1000, i = 10 has 83000, 37000
// and 920. The pass level stays above zero for up to 125 players.
void Server::SeedPlayers(int count) {
    for (int i = 0; i < count; ++i) {
        UploadPlayerDataRequest request;
        request.userId = "seed-player-" + std::to_string(i);
        request.nickname = "雪原旅人" + std::to_string(i + 1);
        request.sumZhanLi = 90000 - i * 700;
        request.battleZhanLi = 40000 - i * 300;
        request.passLevel = 1000 - i * 8;
        request.gold = 1000;
        const FormFields form = BuildRequestForm(enRequestType::UploadPlayerData, request.ToJson(), kKey);
        const GameServer::Answer answer = server_->server().HandleWebServer(EncodeForm(form));
        // Records the failure without stopping, so the remaining players are still sent.
        if (answer.status != 200) ADD_FAILURE() << "seeding refused: " << answer.body;
    }
}

// Gives a base address for testing an unreachable server. The zeroed address asks for port 0, so
// bind lets the system pick a free port and getsockname reads it back; the socket never listens
// and is closed, so a connection there is normally refused.
std::string DeadBase() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// ---- statics ----

void ResetGameStatics() { fktest::ResetGameStatics(20261224); }

// ---- the game ----

Game::Game(const std::filesystem::path& dataDir, const std::string& base, GameOptions options) {
    ResetGameStatics();
    // The same key the Server class passes to its server, because both ends must agree on it for a
    // request to be accepted.
    ServerCommonDefine::SetMd5Key(kKey);
    // The paths below are appended directly, so base has to end with a slash, as DeadBase's result
    // does.
    settings_.Set(platform::Settings::kServerBaseUrl, base);
    settings_.Set(platform::Settings::kTimeServiceUrl, base + "timeservice/now.xml");
    settings_.Set(platform::Settings::kProbeUrlChina, base + "probe/china");
    settings_.Set(platform::Settings::kProbeUrlWorld, base + "probe/world");
    settings_.Set(platform::Settings::kDataDir, dataDir.string());
    settings_.Set(platform::Settings::kNativeSponsorVideoSeconds, "6");
    // Runs after the defaults, so a test can override any of them, and before the scene is built
    // from them. The store's path comes from dataDir itself, not from the setting.
    if (options.adjust) options.adjust(settings_);
    store_.emplace(dataDir / "frostknight.db");

    platform::Log::SetStderrEnabled(false);
    // Lines are kept in two lists for the tests to check; the destructor prints the errors only
    // when a test has failed.
    platform::Log::SetObserver([this](bool isError, std::string_view line) {
        (isError ? errorLines : infoLines).emplace_back(line);
    });
    // Engine messages are passed on to the platform log, so they reach the same two lists.
    engine::SetLogSink([](bool isError, const std::string& line) {
        if (isError) {
            platform::Log::Error(line);
        } else {
            platform::Log::Info(line);
        }
    });
    // The native clock follows the engine's fixed-step clock: 60 frames are one second.
    platform::SetStartUpTimeSource([] { return static_cast<std::int64_t>(engine::Time::unscaledTime() * 1000.0 + 0.5); });

    engine::AppConfig config;
    config.headless = true;
    config.width = options.width;
    config.height = options.height;
    config.fixedStep = 1.0f / 60.0f;
    config.referenceResolution = {GameManager::kReferenceWidth, GameManager::kReferenceHeight};
    app_ = std::make_unique<engine::App>(config);
    // Throws because googletest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    if (!app_->Ok()) throw std::runtime_error("no headless app: " + app_->Error());

    // As the game's main does: generated pictures for what the content does not ship, and the
    // component types layout files name.
    art_ = std::make_unique<engine::PlaceholderArt>();
    RegisterGameArt(*art_);
    art_->Install();
    engine::Resources::ClearCache();
    engine::RegisterMediaComponents();
    RegisterShellComponents();

    GameServices services{&settings_, &*store_, &http_};
    manager_ = BuildStartUpScene(app_->Root(), app_->GetCanvas(), services);
    // Reports success without opening a browser.
    WebController::Hooks().openUrl = [](const std::string&) { return true; };
    if (InterfaceManager* bridge = InterfaceManager::interfaceManagerInsta) {
        // The rewarded-video check measures on the device clock: let it follow the engine clock too.
        bridge->deviceClock = [] {
            // Starts 1000 seconds after the clock's epoch and moves only with frames: after 6
            // seconds of engine time it reads 1006 seconds.
            return std::chrono::system_clock::time_point(
                std::chrono::milliseconds(static_cast<std::int64_t>(engine::Time::unscaledTime() * 1000.0) + 1000000));
        };
    }
}

Game::~Game() {
    // A failing test shows what the game logged as errors.
    if (::testing::Test::HasFailure()) {
        for (const std::string& line : errorLines) std::cerr << "game error: " << line << "\n";
    }
    // The generated art goes before the display, as in the game's main.
    art_.reset();
    // The scene is destroyed before the cache and the statics are cleared, so its nodes never
    // outlive the state they were built on.
    app_.reset();
    engine::Resources::ClearCache();
    ResetGameStatics();
    platform::Log::SetStderrEnabled(true);
}

// HTTP work takes real time while the engine clock moves a fixed step per frame. Without the wait,
// hundreds of frames could pass before an answer came and the frame limits below would run out.
void Game::Frame() {
    if (http_.Running() > 0) http_.Wait(20);
    app_->RunFrame();
}

void Game::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

// Tests the condition before each frame and once more after the last, so a condition that already
// holds costs no frame and one met by the final frame still counts.
bool Game::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Frame();
    }
    return pred();
}

// Returns at once when nothing is in flight, so call it after the frame that starts the request.
// False means a request was still open after maxFrames.
bool Game::Settle(int maxFrames) {
    return RunUntil([] { return WebController::RequestsInFlight() == 0; }, maxFrames);
}

bool Game::Tap(const std::string& path) {
    if (!app_->TapPath(path)) return false;
    Frames(2);
    return true;
}

// The tap gives the field the focus, one frame lets it take the text, and Return ends the entry.
bool Game::Type(const std::string& path, const std::string& text) {
    if (!Tap(path)) return false;
    app_->TypeText(text);
    Frame();
    app_->PressKey(SDLK_RETURN);
    Frames(2);
    return true;
}

bool Game::StartToHub() {
    Frame();
    // The consent window is handled only if it is showing, so a start that does not ask for
    // consent passes through here as well.
    if (auto* consent = FindPanel<PrivacyPolicyPanel>(); consent != nullptr && consent->IsShowing()) {
        if (!Tap("PrivacyPolicyPanel/Window/AgreeButton")) return false;
    }
    if (!RunUntil([this] { return manager_->Stage() == StartUpStage::Running && Top() == "StartGamePanel"; })) return false;
    // These tests look at the hub and its screens themselves: the first-run guide over them (tested with
    // the tutorial's screens) is stopped for this run, its saved progress untouched.
    if (auto* guide = Screens().Find<GuidePanel>()) guide->StopGuide();
    // Requests begun during start-up are finished before the test goes on; if they are not, the
    // whole start counts as failed.
    return Settle();
}

std::string Game::Top() {
    engine::Screen* top = Screens().Top();
    return top != nullptr ? top->ScreenName() : std::string();
}

bool Game::IsShowing(const std::string& screen) {
    engine::Screen* s = Screens().Find(screen);
    return s != nullptr && s->IsShowing();
}

std::string Game::TextAt(const std::string& path) {
    engine::Node* node = app_->Root().Find(path);
    auto* text = node != nullptr ? node->GetComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->GetText() : std::string("<no text at " + path + ">");
}

bool Game::NodeShown(const std::string& path) {
    engine::Node* node = app_->Root().Find(path);
    return node != nullptr && node->ActiveInHierarchy();
}

bool Game::SelectShowing() {
    SelectPanel* panel = FindPanel<SelectPanel>();
    return panel != nullptr && panel->IsShowing();
}

// Gives the panel's text even while it is hidden, so check SelectShowing as well to know that the
// question is on screen.
std::string Game::SelectText() {
    SelectPanel* panel = FindPanel<SelectPanel>();
    return panel != nullptr && panel->promptText != nullptr ? panel->promptText->GetText() : std::string();
}

// Unlike SelectText, this is empty when the panel is hidden, so an old message is not mistaken for
// a new one.
std::string Game::PromptText() {
    PromptPanel* panel = FindPanel<PromptPanel>();
    if (panel == nullptr || !panel->GetNode().ActiveInHierarchy() || panel->promptText == nullptr) return {};
    return panel->promptText->GetText();
}

bool Game::Screenshot(const std::string& name) {
    return fktest::SaveShot(*app_, name + ".png");
}

}  // namespace hubtest
