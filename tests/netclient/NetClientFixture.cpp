/*
 * Starts the game without a window against a loopback server and lets a test drive it frame by
 * frame. RealServer runs the actual game server with a fixed clock, while FakeServer returns
 * canned replies and records what was asked. Game points its settings at one base address, builds
 * the start-up scene and captures log lines, rankings and opened addresses in its own vectors.
 * Much of the game's state is static, so it is reset both before the scene is built and after the
 * app is gone, and two Game objects must not overlap.
 */
#include "NetClientFixture.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "data/CommonFunctions.h"
#include "support/GameStatics.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "net/Envelope.h"
#include "net/WebController.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/DialogController.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"
#include "shell/StartUp.h"
#include "shell/WaitPanel.h"
#include "engine/widgets/Text.h"

namespace nc {

// ---- real server ----

RealServer::RealServer(std::vector<int> acceptedVersions, std::string key) : key_(std::move(key)) {
    GameServerOptions options;
    options.settings = fktest::LoopbackSettings(key_);
    options.settings.acceptedVersions = std::move(acceptedVersions);
    options.dataDir = folder_.path();
    options.unixSecondsNow = [] { return kServerUnixNow; };
    // The callback writes to log_ through this, so log_ must outlive the server.
    options.log = [this](const std::string& line) { log_.Add(line); };
    server_ = std::make_unique<fktest::LoopbackServer>(std::move(options));
    port_ = server_->port();
}

// Stops the server while the log and the data folder it uses still exist.
RealServer::~RealServer() { server_.reset(); }

// Calls the request handler directly instead of going through the socket, but still builds and
// checks the signed form with this server's key. A non-200 status, a failed check or unreadable
// JSON all end as nullopt.
std::optional<RankingDataResponse> RealServer::Ranking(const std::string& userId) {
    GetRankingDataRequest request;
    request.userId = userId;
    const FormFields form = BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), key_);
    const GameServer::Answer answer = server_->server().HandleWebServer(EncodeForm(form));
    if (answer.status != 200) return std::nullopt;
    const auto data = ReadCheckedResponse(answer.body, key_);
    if (!data) return std::nullopt;
    return RankingDataResponse::FromJson(*data);
}

std::vector<std::string> RealServer::Log() { return log_.Lines(); }

// ---- scripted server ----

FakeServer::FakeServer() {
    // Runs on the server's own threads while the test thread calls Set, Hits or LastBody, hence
    // the mutex around the maps.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // The answer for a path the test never set. Such requests are still counted, since the hit
        // is recorded before the lookup.
        Reply reply{404, "not found"};
        {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
            bodies_[req.path] = req.body;
            if (const auto it = replies_.find(req.path); it != replies_.end()) reply = it->second;
        }
        res.status = reply.status;
        res.set_content(reply.body, "text/plain; charset=utf-8");
    };
    http_.Get(".*", handler);
    http_.Post(".*", handler);
    // Binding before the thread starts makes the port known here. The loop after the thread start
    // waits until the server is really running, so a test can't send a request too early.
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::yield();
}

FakeServer::~FakeServer() {
    // Stopping comes first because it makes the listening call return; joining before that would
    // wait forever.
    http_.stop();
    if (thread_.joinable()) thread_.join();
}

void FakeServer::Set(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

int FakeServer::Hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A path that was never requested is inserted with 0, so asking about it is harmless.
    return hits_[path];
}

std::string FakeServer::LastBody(const std::string& path) {
    std::lock_guard lock(mutex_);
    return bodies_[path];
}

int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// ---- the game ----

void ResetGameStatics() { fktest::ResetGameStatics(20261223); }

Game::Game(const std::string& base, std::function<void(platform::Settings&)> adjust) {
    ResetGameStatics();
    // Matches the default key of RealServer; a test for mismatched keys gives the server another
    // one.
    ServerCommonDefine::SetMd5Key(kKey);
    settings_.Set(platform::Settings::kServerBaseUrl, base);
    // The paths are appended directly, so base must end with a slash, as both servers' Base()
    // does.
    settings_.Set(platform::Settings::kTimeServiceUrl, base + "timeservice/now.xml");
    settings_.Set(platform::Settings::kProbeUrlChina, base + "probe/china");
    settings_.Set(platform::Settings::kProbeUrlWorld, base + "probe/world");
    settings_.Set(platform::Settings::kStorePageUrl, "https://frostknight.example.com/download");
    settings_.Set(platform::Settings::kDataDir, folder_.path().string());
    // Runs after the defaults, so a test can override them, and before the scene is built from the
    // settings.
    if (adjust) adjust(settings_);
    store_.emplace(folder_.path() / "frostknight.db");

    platform::Log::SetStderrEnabled(false);
    platform::Log::SetObserver([this](bool isError, std::string_view line) {
        (isError ? errorLines : infoLines).emplace_back(line);
    });
    // Sends engine messages through the platform log, so they reach the same observer and end up
    // in errorLines or infoLines too.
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
    config.width = 1280;
    config.height = 720;
    config.fixedStep = 1.0f / 60.0f;
    config.referenceResolution = {GameManager::kReferenceWidth, GameManager::kReferenceHeight};
    app_ = std::make_unique<engine::App>(config);
    if (!app_->Ok()) throw std::runtime_error("no headless app: " + app_->Error());

    // The scene gets plain pointers to members of this object, which must therefore outlive app_.
    GameServices services{&settings_, &*store_, &http_};
    manager_ = BuildStartUpScene(app_->Root(), app_->GetCanvas(), services);
    WebController::Hooks().refreshRankingPanel = [this](const RankingDataResponse& r) { rankings.push_back(r); };
    WebController::Hooks().openUrl = [this](const std::string& url) {
        openedUrls.push_back(url);
        return true;
    };
}

Game::~Game() {
    // The app goes first, while the settings, store and HTTP client its scene points to are still
    // alive.
    app_.reset();
    ResetGameStatics();
    platform::Log::SetStderrEnabled(true);
}

void Game::Frame() {
    // Waits only while a transfer is running, so idle frames cost no real time.
    if (http_.Running() > 0) http_.Wait(20);
    app_->RunFrame();
}

// The condition is tested before each frame and once more after the last, so one that already
// holds runs no frame. The default 3000 frames are 50 seconds of game time.
bool Game::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Frame();
    }
    return pred();
}

bool Game::Settle(int maxFrames) {
    // Holds at once when nothing has been sent yet, so a test must trigger its request before
    // settling.
    return RunUntil([] { return WebController::RequestsInFlight() == 0; }, maxFrames);
}

bool Game::WaitPanelShowing() {
    WaitPanel* panel = FindPanel<WaitPanel>();
    return panel != nullptr && panel->IsShowing();
}

bool Game::SelectShowing() {
    SelectPanel* panel = FindPanel<SelectPanel>();
    return panel != nullptr && panel->IsShowing();
}

std::string Game::SelectText() {
    SelectPanel* panel = FindPanel<SelectPanel>();
    // A missing panel and an empty prompt both give an empty string; use SelectShowing to tell
    // them apart.
    return panel != nullptr && panel->promptText != nullptr ? panel->promptText->GetText() : std::string();
}

std::string Game::SelectButton(int index) {
    SelectPanel* panel = FindPanel<SelectPanel>();
    // An index past the last button gives an empty string; a negative one is not allowed.
    if (panel == nullptr || index >= static_cast<int>(panel->buttonTextList.size())) return {};
    return panel->buttonTextList[static_cast<std::size_t>(index)]->GetText();
}

void Game::PressSelect(int index) {
    // Does nothing when the scene has no such panel.
    if (SelectPanel* panel = FindPanel<SelectPanel>()) panel->OnSelectButtonClick(index);
}

void Game::TapSelectBackground() {
    if (SelectPanel* panel = FindPanel<SelectPanel>()) panel->OnBkButtonClick();
}

}  // namespace nc
