/*
 * Connects the rules, the player data, the web code and the native layer, and builds the scene the
 * game starts in. BuildStartUpScene first runs ConnectStartUpParts, which hands out callbacks and
 * settings, then creates the game manager with the hooks from MakeGameStartUpHooks, and after it
 * the common panels and the interface manager. Callbacks that need a manager or a panel look it up
 * when they run and check for null. The last two functions recognise a server on the same machine
 * and redirect service addresses that still hold their defaults.
 */
#include "shell/StartUp.h"

#include <algorithm>
#include <limits>

#include "data/GameDatas.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "net/WebController.h"
#include "platform/Native.h"
#include "platform/KeyValueStore.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/InterfaceManager.h"
#include "shell/PanelAccess.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"
#include "shell/WaitPanel.h"

namespace {

// Runs `run` at the end of every frame for as long as the game manager lives.
engine::Routine EveryFrameEnd(std::function<void()> run) {
    for (;;) {
        co_await engine::EndOfFrame();
        run();
    }
}

engine::Routine AtEndOfFrame(std::function<void()> run) {
    co_await engine::EndOfFrame();
    run();
}

// Limits a value instead of letting it wrap: 3000000000 becomes 2147483647.
std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

WebDateTime ToWebDateTime(const DateTime& value) {
    return WebDateTime{std::chrono::seconds(value.ToUnixSeconds())};
}

// Shows a one-button question whose handler takes no index. Without a select panel the text goes
// to the error log and onClick is not called.
void ShowOneButtonSelect(const std::string& text, const std::string& button, std::function<void()> onClick,
                         bool isClickBkClose) {
    if (SelectPanel* panel = FindPanel<SelectPanel>()) {
        SelectPanel::DelDoClick handler;
        // An empty onClick has to stay an empty handler: SelectPanel tests the handler before
        // calling it, and a wrapper around nothing would pass that test and then throw.
        if (onClick) handler = [onClick](int) { onClick(); };
        panel->ShowPanel(text, button, std::move(handler), isClickBkClose);
    } else {
        engine::LogError("选择面板不存在，无法显示：" + text);
    }
}

}  // namespace

// ---- services of the rules ----

void ShellGameServices::UploadPlayerData() { WebController::SendUploadPlayerDataRequest(); }

void ShellGameServices::RequestStoreReview() {
    if (InterfaceManager::interfaceManagerInsta != nullptr) InterfaceManager::interfaceManagerInsta->ShowPingLun();
}

void ShellGameServices::ReportRewardedAd() {
    if (InterfaceManager::interfaceManagerInsta != nullptr) InterfaceManager::interfaceManagerInsta->ReportRewardedAd();
}

void ShellGameServices::ShowPrompt(std::string_view text, bool isError) { PromptPanel::Show(std::string(text), isError); }

// ---- the player summary ----

std::optional<UploadPlayerDataRequest> MakeUploadPlayerDataRequest() {
    if (!PlayerDatas::userDatas) return std::nullopt;
    UploadPlayerDataRequest request;
    request.userId = PlayerDatas::userDatas->userId;
    request.createDateTime = ToWebDateTime(PlayerDatas::userDatas->createDateTime);
    request.nickname = PlayerDatas::playerNickname;
    request.passLevel = ClampToInt32(static_cast<std::int64_t>(PlayerDatas::playerLevelDatas.size()));
    // Both the pointer to the entry and the entry itself can be null; in either case gold keeps
    // the request's initial value.
    if (const auto* gold = PlayerDatas::playerOrdinaryItemDatas.find(GameDatas::goldItemId); gold && *gold) {
        request.gold = (*gold)->itemCount();
    }
    // The sums run in 64 bits and are limited only at the end, so a total beyond 32 bits is cut to
    // the limit rather than wrapped. A hero with value 100 at position 2 and one with 50 at
    // position -1 give a sum of 150 and a battle value of 100.
    std::int64_t sum = 0;
    std::int64_t battle = 0;
    for (const auto& hero : PlayerDatas::playerHeroDataList) {
        if (!hero) continue;
        const std::int64_t value = hero->GetHeroBattleValue();
        sum += value;
        if (hero->arrayingPositionId != -1) battle += value;
    }
    request.sumZhanLi = ClampToInt32(sum);
    request.battleZhanLi = ClampToInt32(battle);
    return request;
}

// ---- wiring ----

void ConnectStartUpParts(const GameServices& services) {
    PlayerDatas::SetStore(services.store);
    PlayerDatas::deviceIdentifier = [] { return platform::DeviceUniqueIdentifier(); };
    if (services.settings != nullptr) GameDatas::SetAssetsRoot(services.settings->AssetsDir().string());
    GameCore::Init();
    GameCore::SetServices(std::make_shared<ShellGameServices>());
    GameCore::SetMonotonicMillisecondsSource([] { return platform::NativeActivity::Instance().GetStartUpTime(); });
    // The manager is looked up when the rules ask for their timer, since BuildStartUpScene creates
    // it only after this function. With no manager at that moment the timer is not started.
    GameCore::SetTimerRoutineStarter([](std::function<void()> runAtEndOfEveryFrame) {
        if (GameManager::insta != nullptr) GameManager::insta->StartRoutine(EveryFrameEnd(std::move(runAtEndOfEveryFrame)));
    });
    PlayerDatas::onUploadPlayerData = [] { WebController::SendUploadPlayerDataRequest(); };

    WebControllerHooks hooks;
    // With a manager the work waits for the end of the frame; without one there is no host for the
    // routine, so it runs inside the call.
    hooks.runAtEndOfFrame = [](std::function<void()> run) {
        if (GameManager::insta != nullptr) {
            GameManager::insta->StartRoutine(AtEndOfFrame(std::move(run)));
        } else {
            run();
        }
    };
    hooks.engineTime = [] { return engine::Time::unscaledTime(); };
    hooks.showOneButtonSelect = ShowOneButtonSelect;
    hooks.refreshRankingPanel = [](const RankingDataResponse& response) {
        engine::ScreenStack* stack = engine::ScreenStack::Current();
        auto* panel = stack != nullptr ? dynamic_cast<RankingAnswerSink*>(stack->Find(RankingAnswerSink::kScreenName))
                                       : nullptr;
        if (panel != nullptr) {
            panel->RefreshPanel(response);
        } else {
            engine::Log("排行榜数据已到达（" + std::to_string(response.rankingDataItems.size()) + " 名），排行榜面板未打开");
        }
    };
    hooks.makeUploadRequest = MakeUploadPlayerDataRequest;
    hooks.userId = []() -> std::string { return PlayerDatas::userDatas ? PlayerDatas::userDatas->userId : std::string(); };
    hooks.onServerTime = [](WebDateTime serverDateTime, std::int64_t startUpTime) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(serverDateTime.time_since_epoch()).count();
        // startUpTime is scaled by 1000 to match the millisecond clock handed to GameCore above,
        // so 12 is passed as 12000.
        GameCore::SetServerTime(DateTime::FromUnixSeconds(seconds), startUpTime * 1000);
    };
    // Stands in for missing settings in both Configure calls below.
    const platform::Settings defaults;
    WebController::Configure(services.http, services.settings != nullptr ? *services.settings : defaults,
                             std::move(hooks));

    std::filesystem::path dataDir;
    if (services.store != nullptr) dataDir = services.store->File().parent_path();
    platform::NativeActivity::Instance().Configure(
        platform::NativeOptions::FromSettings(services.settings != nullptr ? *services.settings : defaults, dataDir));
}

// The hooks capture nothing and search for managers and panels when called, because
// BuildStartUpScene calls this before it creates them.
StartUpHooks MakeGameStartUpHooks(const GameServices& /*services*/) {
    StartUpHooks hooks;
    hooks.readPlayerSetData = [] {
        try {
            GameCore::ReadPlayerSetData();
        } catch (const PlayerDataError& error) {
            // The settings stay at their defaults; the damaged value is left in the store.
            engine::LogError(std::string("玩家设置读取失败: ") + error.what());
        }
    };
    hooks.loadGameDatas = [] {
        if (const auto error = GameDatas::TryLoadGameDatas()) {
            engine::LogError(std::string("数据表加载失败: ") + error->what());
            return false;
        }
        return true;
    };
    hooks.showPrivacyPolicy = [](std::function<void()> continuation) {
        if (PrivacyPolicyPanel* panel = FindPanel<PrivacyPolicyPanel>()) {
            panel->ShowPanel(std::move(continuation));
        } else {
            // Whoever waits for the continuation would never hear back if it were not run here.
            continuation();
        }
    };
    hooks.waitNetworkEnable = [](std::function<void(int)> handler) { WebController::WaitNetworkEnab(std::move(handler)); };
    hooks.startGetServerTime = [] { WebController::StartGetServerTime(); };
    hooks.showWaitPanel = [](bool show) {
        if (WaitPanel* panel = FindPanel<WaitPanel>()) {
            if (show) {
                panel->ShowPanel();
            } else {
                panel->HidePanel();
            }
        }
    };
    hooks.showOneButtonQuestion = [](const std::string& text, const std::string& button, std::function<void()> onButton) {
        // The false keeps the question open on a background tap and on Esc, so it is answered with
        // its button.
        ShowOneButtonSelect(text, button, std::move(onButton), false);
    };
    hooks.isAntiAddiction = [] {
        const enChannelId channel = InterfaceManager::interfaceManagerInsta != nullptr
                                        ? InterfaceManager::interfaceManagerInsta->channelId
                                        : enChannelId::Steam;
        return GameDatas::serverConfigData.IsAntiAddiction(channel);
    };
    hooks.doAntiAddiction = [](std::function<void()> success, bool skip) {
        if (InterfaceManager::interfaceManagerInsta != nullptr) {
            InterfaceManager::interfaceManagerInsta->DoAntiAddiction(std::move(success), skip);
        } else {
            engine::LogError("平台接口不存在，跳过防沉迷检查");
            // Without a platform interface the check counts as passed, so that the steps behind
            // success still run.
            success();
        }
    };
    // Only PlayerDataError becomes false; other exceptions leave the hook.
    hooks.readPlayerDatas = [](int saveSlot) {
        try {
            PlayerDatas::ReadPlayerDatas(saveSlot);
            return true;
        } catch (const PlayerDataError& error) {
            engine::LogError(std::string("玩家数据读取失败: ") + error.what());
            return false;
        }
    };
    hooks.showMainHub = [] {
        engine::ScreenStack* stack = GameManager::insta != nullptr ? GameManager::insta->Screens() : nullptr;
        if (stack != nullptr && engine::ScreenRegistry::Find("StartGamePanel") != nullptr) {
            stack->BackTo("StartGamePanel");
        } else {
            engine::Log("主界面不在这个程序里，启动到此为止");
        }
    };
    hooks.startGuide = [] {
        // The guide panel starts its step loop (hosted by the game manager) when it is opened.
        engine::ScreenStack* stack = GameManager::insta != nullptr ? GameManager::insta->Screens() : nullptr;
        engine::Screen* guide = stack != nullptr ? stack->Get("GuidePanel") : nullptr;
        if (guide != nullptr) {
            guide->OpenSelf();
        } else {
            engine::Log("新手指导不在这个程序里");
        }
    };
    return hooks;
}

// Creates only what is not found yet, so panels made earlier are kept and a second call adds no
// duplicates.
void CreateCommonPanels(engine::Node& root, const platform::Settings* settings) {
    if (FindPanel<PrivacyPolicyPanel>() == nullptr) PrivacyPolicyPanel::Create(root, settings);
    if (FindPanel<WaitPanel>() == nullptr) WaitPanel::Create(root);
    if (FindPanel<SelectPanel>() == nullptr) SelectPanel::Create(root);
    if (FindPanel<PromptPanel>() == nullptr) PromptPanel::Create(root);
    if (SoundController::Current() == nullptr) SoundController::Create(root);
}

// The order matters: the parts are connected before the manager exists, and the manager comes
// before the panels because SoundController::Create registers with GameManager::insta only when
// that is set.
GameManager* BuildStartUpScene(engine::Node& root, engine::Canvas& canvas, const GameServices& services) {
    ConnectStartUpParts(services);
    engine::Node* managerNode = root.CreateChild("GameManager");
    auto* manager = managerNode->AddComponent<GameManager>(MakeGameStartUpHooks(services), &canvas, services);
    CreateCommonPanels(root, services.settings);
    InterfaceManager::Create(root, services.settings);
    return manager;
}

// ---- local play ----

bool IsLoopbackAddress(const std::string& url) {
    // Takes the host out of the address step by step: user@LocalHost:8080/x becomes
    // user@LocalHost:8080, then LocalHost:8080, LocalHost and localhost, which matches. An address
    // without one of the two lowercase prefixes does not count as loopback.
    std::string rest;
    if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
    } else {
        return false;
    }
    const auto end = rest.find_first_of("/?#");
    std::string host = rest.substr(0, end);
    // The host starts after the last @, so localhost@other is judged by other.
    if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // A bracketed IPv6 host contains colons, so it is handled before the port is cut: [::1] would
    // shrink to a single bracket.
    if (!host.empty() && host.front() == '[') {
        return host.rfind("[::1]", 0) == 0;
    }
    host = host.substr(0, host.find(':'));
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (host == "localhost") return true;
    // 127.x.y.z
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

bool PointAtLocalServer(platform::Settings& settings) {
    const std::string base = settings.ServerBaseUrl();
    if (!IsLoopbackAddress(base)) return false;
    const platform::Settings defaults;
    bool changed = false;
    auto moveIfDefault = [&](const char* key, const std::string& address) {
        // Only a value still equal to its default is moved, so a second call finds it different
        // and changes nothing.
        if (settings.GetString(key) != defaults.GetString(key)) return;  // chosen by the player
        if (settings.GetString(key) == address) return;
        settings.Set(key, address);
        changed = true;
    };
    // The paths are appended as they are, so the base has to end with a slash.
    moveIfDefault(platform::Settings::kTimeServiceUrl, base + "timeservice/now.xml");
    moveIfDefault(platform::Settings::kProbeUrlChina, base + "probe/china");
    moveIfDefault(platform::Settings::kProbeUrlWorld, base + "probe/world");
    return changed;
}
