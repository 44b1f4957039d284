// WebController: the game's only link to the network.
//
// At start-up it waits until the network answers (two probe pages side by side), fetches the current
// date-time (the public time service first, the game server's "GetServerTime.aspx" second) and the
// server configuration ("ServerConfig.txt"), then reports a result code to the start-up handler:
// 0 done, 1 no network, 2 no time source answered. Afterwards it sends the three signed requests
// (player upload, leaderboard, nickname change), checks the answers, shows the update prompt when the
// server asks for a newer version and hands leaderboard answers to the ranking panel.
//
// Everything runs on the main thread: HTTP answers arrive from HttpClient::Poll() (the game manager
// polls once per frame) and the one "wait until the end of the frame" of the network wait goes
// through a hook the shell points at an engine routine. The parts of the game this link serves (the
// select panel, the ranking panel, the player state, the game clock) are reached through hooks too,
// so this library needs neither the engine nor the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameDataRecords.h"
#include "net/Envelope.h"
#include "net/Messages.h"
#include "net/WebDateTime.h"

namespace platform {
class HttpClient;
class Settings;
}  // namespace platform

// What the server link calls in the rest of the game. Every hook is optional.
struct WebControllerHooks {
    // Runs the function at the end of the current frame (an engine routine on the game manager).
    // Empty: runs it at once.
    std::function<void(std::function<void()>)> runAtEndOfFrame;
    // Engine time in seconds since launch. Empty: the native monotonic clock.
    std::function<double()> engineTime;
    // SelectPanel::ShowPanel in its one-button form.
    std::function<void(const std::string& text, const std::string& button, std::function<void()> onClick,
                       bool isClickBkClose)>
        showOneButtonSelect;
    // RankingPanel::RefreshPanel.
    std::function<void(const RankingDataResponse&)> refreshRankingPanel;
    // The player summary to upload; nothing while the player state is not read.
    std::function<std::optional<UploadPlayerDataRequest>()> makeUploadRequest;
    // The player's user id (UserDatas.userId); empty while the player state is not read.
    std::function<std::string()> userId;
    // The time is known: the date-time and the native monotonic clock (whole seconds) read with it.
    std::function<void(WebDateTime serverDateTime, std::int64_t startUpTime)> onServerTime;
    // Opens an address in the system browser. Empty: platform::OpenUrl.
    std::function<bool(const std::string& url)> openUrl;
};

class WebController {
public:
    // ---- addresses (settings) ----
    static std::string url;  // game server base, with a trailing "/"
    static constexpr const char* webCoreAspx = "WebServer.aspx";
    static constexpr const char* serverTimeAspx = "GetServerTime.aspx";
    static constexpr const char* serverConfigTxt = "ServerConfig.txt";
    static std::string timeServiceUrl;
    static std::vector<std::string> probeUrls;
    static std::string storePageUrl;

    // ---- time-outs ----
    static constexpr int kRequestTimeoutMs = 20000;
    static constexpr int kGetTimeoutMs = 10000;
    static constexpr double kProbeRepeatSeconds = 1.0;
    static constexpr int kChinaStandardTimeHours = 8;

    // ---- texts ----
    static constexpr const char* kUpdatePromptText = "发现新版本，更新内容：\r\n\r\n";
    static constexpr const char* kUpdateButtonText = "更  新";
    static constexpr const char* kCommunicationErrorText =
        "与服务器通讯发生错误，请确保手机网络通畅且为最新正版。\r\n\r\n程序员批注：如果你确认自己是最新正版且使用的宽带wifi，"
        "可以切换手机流量试试，宽带wifi经常抽风…";
    static constexpr const char* kOkButtonText = "确  定";

    // ---- state ----
    static std::function<void(int)> delDoNetwork;  // start-up result handler of the current wait
    static bool isNetworkEnable;                   // a probe has succeeded (never cleared)
    static std::vector<std::uint64_t> waitNetworkEnableList;  // probe requests still running
    static WebDateTime serverDateTime;             // the time obtained, at the moment it was obtained
    static std::int64_t startUpTime;               // native monotonic seconds read at that moment

    // Points the link at an HTTP client, takes the addresses from the settings and installs the
    // hooks. The client must outlive every request (the game's lives as long as main).
    static void Configure(platform::HttpClient* http, const platform::Settings& settings, WebControllerHooks hooks);
    static void SetHttpClient(platform::HttpClient* http);
    static WebControllerHooks& Hooks();
    // Back to the state at launch (tests): no client, no hooks, network not known, time unset.
    static void Reset();

    // ---- start-up ----
    // Stores the handler; starts one probe per probe address unless the network is already known to
    // be up, in which case it goes on with the server-time fetch at once.
    static void WaitNetworkEnab(std::function<void(int)> handler);
    static void StartGetServerTime();
    static void GetServerConfigDatas();

    // ---- requests ----
    static void SendUploadPlayerDataRequest();
    static void SendGetRankingRequest();
    // `done` (optional) hears true when the server's signed answer arrived (before the ranking panel is
    // refreshed with it) and false when the request failed, was refused or met an update demand (after
    // the error panel or the update prompt was shown).
    static void SendChangeNicknameRequest(const std::string& nickname, std::function<void(bool accepted)> done = {});
    static void OpenUpdateUrl();

    // ---- helpers ----
    static std::optional<FormFields> JieXiReponse(std::string_view text) { return ::JieXiReponse(text); }
    static void AddFormFieldsMd5code(FormFields& form) { ::AddFormFieldsMd5code(form); }
    static WebDateTime GetTime(std::int64_t seconds) { return ServerCommonDefine::GetTime(seconds); }
    // The server-anchored clock: serverDateTime plus the whole native seconds since startUpTime.
    static WebDateTime GetCurrentDateTime();
    static bool HasServerTime();

    // Reads the public time service's answer: the first "root" element's child "t" as seconds.
    static std::optional<std::int64_t> ReadTimeServiceXml(std::string_view xml);
    // Reads "ServerConfig.txt"; nothing for text that is not the record. A channel name this build
    // does not know is skipped (a newer server may list newer channels).
    static std::optional<ServerConfigData> ReadServerConfig(std::string_view json);

    // Requests still waiting for their answer (probes included).
    static std::size_t RequestsInFlight();
};
