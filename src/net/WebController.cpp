/*
 * Brings the game online through a chain of callbacks, then exchanges requests with its server.
 * The start-up wait probes several addresses; the first success aborts the other probes and leads
 * on to the server time and then the configuration, and the stored handler receives a numeric code
 * at the point where the chain stops. Later requests share one answer path, which chooses between
 * an update prompt, an error panel and a ranking refresh. Client, hooks and counters live in one
 * LinkState, whose generation number exposes answers that arrive after a Reset. Configure supplies
 * the client, hooks and addresses, so it belongs before the rest.
 */
#include "net/WebController.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <charconv>
#include <memory>

#include "data/Enums.h"
#include "data/GameDatas.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/Settings.h"

std::string WebController::url;
std::string WebController::timeServiceUrl;
std::vector<std::string> WebController::probeUrls;
std::string WebController::storePageUrl;
std::function<void(int)> WebController::delDoNetwork;
bool WebController::isNetworkEnable = false;
std::vector<std::uint64_t> WebController::waitNetworkEnableList;
WebDateTime WebController::serverDateTime = kWebDateTimeMin;
std::int64_t WebController::startUpTime = 0;

namespace {

using platform::HttpClient;
using platform::HttpResult;

// Shared by the free helpers below and the static methods of WebController. The client is
// borrowed: it is used and replaced here but never deleted.
struct LinkState {
    HttpClient* http = nullptr;
    WebControllerHooks hooks;
    bool hasServerTime = false;
    // Bumped by Reset: answers of requests started before it are dropped.
    std::uint64_t generation = 0;
    // Raised just before a request goes to the client and lowered in its answer callback. Calls
    // made without a client are not counted.
    std::size_t inFlight = 0;
};

// A function-local static is built on first use, so it is ready even if another static's
// initialiser calls in here.
LinkState& Link() {
    static LinkState state;
    return state;
}

double EngineTime() {
    const auto& hooks = Link().hooks;
    if (hooks.engineTime) return hooks.engineTime();
    // The native clock is divided from milliseconds to seconds, so 1500 becomes 1.5 and matches
    // the unit of the hook.
    return static_cast<double>(platform::GetStartUpTime()) / 1000.0;
}

// Without the hook, fn has already run when this returns, so callers must leave their own state
// consistent before calling.
void RunAtEndOfFrame(std::function<void()> fn) {
    const auto& hooks = Link().hooks;
    if (hooks.runAtEndOfFrame) {
        hooks.runAtEndOfFrame(std::move(fn));
    } else {
        fn();
    }
}

// Passes a start-up result to the current handler. With no handler stored, as after Reset, the
// code is silently dropped.
void Report(int code) {
    // Copied: the handler may start a new wait, which replaces delDoNetwork.
    const auto handler = WebController::delDoNetwork;
    if (handler) handler(code);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    // Surrounding white space is tolerated (XML text nodes and text files often carry a newline).
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of the number, so the end check is
    // what rejects "12a". Numbers beyond 64 bits come back as an error, and a leading "+" is not
    // accepted.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Seconds that still make a date-time inside years 1 to 9999 after the hour shift.
bool PlausibleSeconds(std::int64_t seconds) {
    constexpr std::int64_t kMin = -62135596800LL;  // 0001-01-01
    constexpr std::int64_t kMax = 253402300799LL - 8 * 3600;  // 9999-12-31 23:59:59 minus the shift
    // The upper limit works out as 253402300799 - 28800 = 253402271999, so adding eight hours to
    // the largest accepted value still lands on the last second of year 9999.
    return seconds >= kMin && seconds <= kMax;
}

// Sends a GET through the current client; the callback is dropped when the link was reset since.
std::uint64_t Get(const std::string& address, int timeoutMs, std::function<void(const HttpResult&)> done) {
    LinkState& link = Link();
    if (link.http == nullptr) {
        platform::Log::Error("网络未接入，无法请求 " + address);
        // Answered like a request that failed at once, never from inside the caller.
        RunAtEndOfFrame([done = std::move(done)] {
            HttpResult failed;
            failed.error = "no HTTP client";
            done(failed);
        });
        return 0;
    }
    const std::uint64_t generation = link.generation;
    // Counted before the client is called, so that even an answer delivered during the call finds
    // its own count to take off.
    ++link.inFlight;
    return link.http->Get(address, HttpClient::Timeouts::Total(timeoutMs),
                          [generation, done = std::move(done)](const HttpResult& result) {
                              LinkState& state = Link();
                              // Reset has already set the counter to zero, so a stale answer must
                              // leave before the decrement; the unsigned count would otherwise
                              // wrap round to a huge number.
                              if (state.generation != generation) return;
                              --state.inFlight;
                              done(result);
                          });
}

std::string url_of_request() { return WebController::url + WebController::webCoreAspx; }

// ---- network wait ----

void StartProbe(const std::string& address, double t0);

// Handles the end of one probe: the first success moves start-up on, while a failure either probes
// the same address again or reports code 1.
void OnProbeDone(const std::string& address, double t0, std::uint64_t id, const HttpResult& result) {
    auto& list = WebController::waitNetworkEnableList;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    if (result.aborted) return;  // released by the probe that succeeded first
    if (result.Succeeded()) {
        if (WebController::isNetworkEnable) return;
        // The ids are copied and the shared list emptied before aborting, because an abort that
        // answers immediately re-enters this function and erases from that list, which would break
        // a loop running over it.
        const std::vector<std::uint64_t> others = list;
        list.clear();
        if (HttpClient* http = Link().http) {
            for (const std::uint64_t other : others) http->Abort(other);
        }
        WebController::isNetworkEnable = true;
        platform::Log::Info("网络可用，开始获取服务器时间");
        WebController::StartGetServerTime();
        return;
    }
    // The first failure of each address in one wait is logged with its reason (the probe is repeated
    // until the wait runs out; the repeats would only say the same).
    static std::map<std::string, double> loggedForWait;
    // The start time t0 identifies the wait. If a wait begun at 5.0 fails three times on one
    // address, only the first failure is logged; a new wait begun at 9.0 differs from the stored
    // 5.0 and logs again.
    if (auto [it, fresh] = loggedForWait.try_emplace(address, t0); fresh || it->second != t0) {
        it->second = t0;
        platform::Log::Error("网络探测失败: " + address + " (" + result.ErrorText() + ")");
    }
    const std::uint64_t generation = Link().generation;
    // The retry is put off to the end of the frame, and a Reset may happen before then, hence the
    // second generation check.
    RunAtEndOfFrame([address, t0, generation] {
        if (Link().generation != generation) return;
        // Time is measured from the start of the wait, not of this probe: a failure at 0.4 s
        // probes again, one at 1.2 s gives up. Each address gives up by itself, so with two
        // addresses the handler can hear code 1 twice.
        if (EngineTime() - t0 >= WebController::kProbeRepeatSeconds) {
            if (!WebController::isNetworkEnable) Report(1);
            return;
        }
        StartProbe(address, t0);
    });
}

void StartProbe(const std::string& address, double t0) {
    if (Link().http == nullptr) {
        // Without a client a probe can only fail at once; probing again for a second would go round
        // on one stack when the end-of-frame hook runs at once. This probe reports no network.
        platform::Log::Error("网络未接入，无法探测 " + address);
        const std::uint64_t generation = Link().generation;
        RunAtEndOfFrame([generation] {
            if (Link().generation == generation && !WebController::isNetworkEnable) Report(1);
        });
        return;
    }
    // The callback needs the request id, but the id is known only once Get returns. Both sides
    // therefore share one cell, which is filled in afterwards.
    auto id = std::make_shared<std::uint64_t>(0);
    *id = Get(address, WebController::kGetTimeoutMs,
              [address, t0, id](const HttpResult& result) { OnProbeDone(address, t0, *id, result); });
    // An id of 0 means that no request was started, so it must not enter the list of requests to
    // abort.
    if (*id != 0) WebController::waitNetworkEnableList.push_back(*id);
}

// ---- server time ----

void FinishServerTime(std::optional<WebDateTime> result) {
    // Without a time the chain stops here with code 2: the configuration is not fetched and the
    // stored time stays as it was.
    if (!result) {
        platform::Log::Error("无法获得服务器时间");
        Report(2);
        return;
    }
    WebController::serverDateTime = *result;
    // The monotonic clock is read together with the server time, because GetCurrentDateTime adds
    // the difference between the two readings. The hook below runs only after all three values are
    // set.
    WebController::startUpTime = platform::GetStartUpDateTime();
    Link().hasServerTime = true;
    if (Link().hooks.onServerTime) Link().hooks.onServerTime(WebController::serverDateTime, WebController::startUpTime);
    WebController::GetServerConfigDatas();
}

void AskOwnServerTime() {
    Get(WebController::url + WebController::serverTimeAspx, WebController::kGetTimeoutMs, [](const HttpResult& answer) {
        std::optional<WebDateTime> result;
        if (answer.Succeeded()) {
            const auto seconds = ReadServerTimeResponse(answer.body);
            if (seconds && PlausibleSeconds(*seconds)) {
                // Unlike the public service's seconds, these are used without the eight-hour
                // shift.
                result = WebController::GetTime(*seconds);
                platform::Log::Info(std::string("从自己的链接获得服务器时间：") + FormatWebDateTime(*result));
            } else {
                platform::Log::Error("服务器时间无法读取");
            }
        } else {
            platform::Log::Error("服务器时间请求失败：" + answer.ErrorText());
        }
        // Every outcome passes through here once; an empty result stands for a failed request as
        // well as an unreadable or implausible answer.
        FinishServerTime(result);
    });
}

// ---- requests ----

void ShowSelect(const std::string& text, const std::string& button, std::function<void()> onClick) {
    const auto& hooks = Link().hooks;
    // With no panel hook the text is only logged, and onClick is dropped without being called.
    if (hooks.showOneButtonSelect) {
        hooks.showOneButtonSelect(text, button, std::move(onClick), true);
    } else {
        platform::Log::Error("无法显示提示：" + text);
    }
}

void CommunicationError(enRequestType type, const std::string& error) {
    platform::Log::Error(error);
    // Upload failures stay in the log, so the player is not interrupted by a panel for them.
    if (type == enRequestType::UploadPlayerData) return;
    ShowSelect(WebController::kCommunicationErrorText, WebController::kOkButtonText, nullptr);
}

// What the sender of one request hears: true when the server's signed answer arrived, false otherwise
// (the error panel or the update prompt has been shown by then).
using RequestDone = std::function<void(bool accepted)>;

// Sorts an answer in a fixed order: transport failure, update demand, upload, then ranking data.
// The update check comes before the split by type, so an upload can raise the prompt too.
void OnRequestDone(enRequestType type, const HttpResult& result, const RequestDone& done) {
    auto answer = [&done](bool accepted) {
        if (done) done(accepted);
    };
    if (!result.Succeeded()) {
        CommunicationError(type, "有错误：" + result.ErrorText());
        answer(false);
        return;
    }
    std::optional<std::string> data;
    if (!result.body.empty()) data = ReadCheckedResponse(result.body);
    std::optional<WebDataBase> base;
    // base is filled only when data is, so a later test of base alone is enough before data is
    // dereferenced.
    if (data) base = WebDataBase::FromJson(*data);
    if (base && base->requestOrResponseType == static_cast<int>(enResponseType::NeedUpdateVersion)) {
        const auto update = NeedUpdateVersionResponse::FromJson(*data);
        // If the details of the update cannot be read, the prompt still appears, just without the
        // change log.
        const std::string log = update ? update->updateLogString : std::string();
        ShowSelect(WebController::kUpdatePromptText + log, WebController::kUpdateButtonText,
                   [] { WebController::OpenUpdateUrl(); });
        answer(false);
        return;
    }
    // An upload needs only a readable base record. The other types, nickname changes included,
    // must carry a full ranking record to count as accepted.
    if (type == enRequestType::UploadPlayerData) {
        if (!base) platform::Log::Error("上传玩家数据的应答无法读取");
        answer(base.has_value());
        return;
    }
    std::optional<RankingDataResponse> ranking;
    if (base) ranking = RankingDataResponse::FromJson(*data);
    if (!ranking) {
        CommunicationError(type, result.body.empty() ? "服务器应答为空" : "服务器应答无法读取或校验失败");
        answer(false);
        return;
    }
    // The sender hears first, so the panel refreshed next already shows what the answer confirmed.
    answer(true);
    if (Link().hooks.refreshRankingPanel) Link().hooks.refreshRankingPanel(*ranking);
}

// Posts one message. The form is built before this returns, so message need not outlive the call.
// After a Reset, done is never called for a request still running.
void SendRequest(enRequestType type, const WebDataBase& message, RequestDone done = nullptr) {
    LinkState& link = Link();
    if (link.http == nullptr) {
        CommunicationError(type, "有错误：网络未接入");
        // Here done runs inside the call itself, before SendRequest returns, so a caller must be
        // ready for that.
        if (done) done(false);
        return;
    }
    const FormFields form = BuildRequestForm(type, message);
    const HttpClient::Form pairs(form.Items().begin(), form.Items().end());
    const std::uint64_t generation = link.generation;
    ++link.inFlight;
    link.http->PostForm(url_of_request(), pairs, HttpClient::Timeouts::Total(WebController::kRequestTimeoutMs),
                        [type, generation, done = std::move(done)](const HttpResult& result) {
                            LinkState& state = Link();
                            if (state.generation != generation) return;
                            --state.inFlight;
                            OnRequestDone(type, result, done);
                        });
}

}  // namespace

// ---- configuration ----

void WebController::Configure(platform::HttpClient* http, const platform::Settings& settings,
                              WebControllerHooks hooks) {
    Link().http = http;
    Link().hooks = std::move(hooks);
    url = settings.ServerBaseUrl();
    // File names are appended directly to the base, so "a/b" has to become "a/b/" to give
    // "a/b/WebServer.aspx". An empty base stays empty.
    if (!url.empty() && url.back() != '/') url.push_back('/');
    timeServiceUrl = settings.TimeServiceUrl();
    probeUrls = settings.ProbeUrls();
    storePageUrl = settings.StorePageUrl();
}

// Leaves the generation and the counter alone, so answers to requests sent through the previous
// client are still delivered.
void WebController::SetHttpClient(platform::HttpClient* http) { Link().http = http; }

// Returns the live hooks, not a copy: a change made through the reference is seen by the next call
// that reads them.
WebControllerHooks& WebController::Hooks() { return Link().hooks; }

void WebController::Reset() {
    LinkState& link = Link();
    // Running requests are not aborted here; the new generation makes their callbacks return
    // without effect when they arrive.
    ++link.generation;
    link.http = nullptr;
    link.hooks = {};
    link.hasServerTime = false;
    link.inFlight = 0;
    url.clear();
    timeServiceUrl.clear();
    probeUrls.clear();
    storePageUrl.clear();
    delDoNetwork = nullptr;
    isNetworkEnable = false;
    waitNetworkEnableList.clear();
    serverDateTime = kWebDateTimeMin;
    startUpTime = 0;
}

std::size_t WebController::RequestsInFlight() { return Link().inFlight; }

// ---- start-up ----

void WebController::WaitNetworkEnab(std::function<void(int)> handler) {
    // Only one handler is kept, so a second wait replaces the first one's handler, and probes
    // still running from the earlier wait report to the new one.
    delDoNetwork = std::move(handler);
    if (isNetworkEnable) {
        // A retry after a probe succeeded late: the network is up, so only the time is missing.
        platform::Log::Info("网络已可用，开始获取服务器时间");
        StartGetServerTime();
        return;
    }
    if (probeUrls.empty()) {
        platform::Log::Error("没有设置网络探测地址");
        RunAtEndOfFrame([] { Report(1); });
        return;
    }
    // All probes of this wait share one start time, which gives them the same retry limit and the
    // same key for logging.
    const double t0 = EngineTime();
    for (const std::string& address : probeUrls) StartProbe(address, t0);
}

// Asks the public time service first and falls back to the game server on a failed request or an
// unusable answer. With no service address set, it goes straight to the game server.
void WebController::StartGetServerTime() {
    if (timeServiceUrl.empty()) {
        AskOwnServerTime();
        return;
    }
    Get(timeServiceUrl, kGetTimeoutMs, [](const HttpResult& answer) {
        if (answer.Succeeded()) {
            const auto seconds = ReadTimeServiceXml(answer.body);
            if (seconds && PlausibleSeconds(*seconds)) {
                // The range check has to come before this addition, since its upper limit already
                // leaves room for the shift.
                const WebDateTime time = GetTime(*seconds) + std::chrono::hours(kChinaStandardTimeHours);
                platform::Log::Info(std::string("从公共链接获得服务器时间：") + FormatWebDateTime(time));
                FinishServerTime(time);
                return;
            }
            platform::Log::Error("公共时间服务的应答无法读取");
        } else {
            platform::Log::Error("公共时间服务请求失败：" + answer.ErrorText());
        }
        AskOwnServerTime();
    });
}

void WebController::GetServerConfigDatas() {
    Get(url + serverConfigTxt, kGetTimeoutMs, [](const HttpResult& answer) {
        if (answer.Succeeded()) {
            if (auto config = ReadServerConfig(answer.body)) {
                // The record is replaced as a whole and only after it was read completely, so a
                // bad file never leaves a half-updated configuration.
                GameDatas::serverConfigData = std::move(*config);
            } else {
                platform::Log::Error("服务器配置无法读取，沿用当前配置");
            }
        } else {
            platform::Log::Error(answer.ErrorText());
        }
        // Code 0 is reported even when the configuration could not be fetched or read: the time is
        // known by now, and that is enough to finish start-up.
        Report(0);
    });
}

// ---- requests ----

void WebController::SendUploadPlayerDataRequest() {
    const auto& hooks = Link().hooks;
    std::optional<UploadPlayerDataRequest> request;
    if (hooks.makeUploadRequest) request = hooks.makeUploadRequest();
    // Reached both when the hook is not installed and when it has no player data to give; nothing
    // is sent in either case.
    if (!request) {
        platform::Log::Error("玩家数据尚未读取，不上传");
        return;
    }
    SendRequest(enRequestType::UploadPlayerData, *request);
}

void WebController::SendGetRankingRequest() {
    GetRankingDataRequest request;
    if (Link().hooks.userId) request.userId = Link().hooks.userId();
    SendRequest(enRequestType::GetRankingData, request);
}

void WebController::SendChangeNicknameRequest(const std::string& nickname, std::function<void(bool accepted)> done) {
    ChangeNicknameRequest request;
    if (Link().hooks.userId) request.userId = Link().hooks.userId();
    // The nickname is sent as given; length or content must be checked by the caller if that
    // matters.
    request.nickname = nickname;
    SendRequest(enRequestType::ChangeNickname, request, std::move(done));
}

void WebController::OpenUpdateUrl() {
    const auto& hooks = Link().hooks;
    const bool opened = hooks.openUrl ? hooks.openUrl(storePageUrl) : platform::OpenUrl(storePageUrl);
    if (!opened) platform::Log::Error("无法打开更新页面");
}

// ---- helpers ----

WebDateTime WebController::GetCurrentDateTime() {
    // With startUpTime 120 and a native reading of 150, the result is serverDateTime plus 30
    // seconds. A smaller reading counts as 0, so the clock never falls before serverDateTime.
    // Until a time is obtained, the result is only an offset from year 1; HasServerTime tells the
    // cases apart.
    const std::int64_t elapsed = std::max<std::int64_t>(platform::GetStartUpDateTime() - startUpTime, 0);
    return serverDateTime + std::chrono::seconds(elapsed);
}

bool WebController::HasServerTime() { return Link().hasServerTime; }

std::optional<std::int64_t> WebController::ReadTimeServiceXml(std::string_view xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) return std::nullopt;
    // The first "root" element anywhere in the document, and its child "t".
    const pugi::xml_node root = document.find_node([](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && std::string_view(node.name()) == "root";
    });
    if (!root) return std::nullopt;
    const pugi::xml_node t = root.child("t");
    if (!t) return std::nullopt;
    // An empty "t" gives an empty string, which ParseInt64 turns into no value.
    return ParseInt64(t.text().get());
}

std::optional<ServerConfigData> WebController::ReadServerConfig(std::string_view json) {
    // The last argument turns exceptions off, so malformed text yields a discarded value that the
    // next line catches.
    const nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    using ChannelMap = OrderedMap<enChannelId, VersionSetData>;
    auto readMap = [](const nlohmann::json& node, std::optional<ChannelMap>& out) -> bool {
        // An explicit null is treated like a missing member: the output stays untouched and
        // reading goes on.
        if (node.is_null()) return true;
        if (!node.is_object()) return false;
        ChannelMap map;
        for (const auto& [name, entry] : node.items()) {
            if (!entry.is_object()) return false;
            VersionSetData data;
            for (const auto& [member, value] : entry.items()) {
                if (member != "version" && member != "setData") continue;
                // Rejects fractions and quoted numbers. One bad value fails the whole
                // configuration, not just its channel.
                if (!value.is_number_integer()) return false;
                // Unsigned numbers beyond 64 bits signed would wrap round when read as signed.
                if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
                    return false;
                const auto number = value.get<std::int64_t>();
                if (number < INT32_MIN || number > INT32_MAX) return false;
                (member == "version" ? data.version : data.setData) = static_cast<int>(number);
            }
            // The name is looked up only after the entry was checked, so a malformed entry under
            // an unknown channel still rejects the file.
            const auto channel = EnumFromName<enChannelId>(name);
            if (!channel) {
                platform::Log::Error("服务器配置中有未知的渠道：" + name);
                continue;
            }
            map.insert_or_assign(*channel, data);
        }
        out = std::move(map);
        return true;
    };
    ServerConfigData config;
    if (const auto it = root.find("weChatChannelVersionDatas"); it != root.end()) {
        if (!readMap(*it, config.weChatChannelVersionDatas)) return std::nullopt;
    }
    if (const auto it = root.find("antiAddictionChannelVersionDatas"); it != root.end()) {
        if (!readMap(*it, config.antiAddictionChannelVersionDatas)) return std::nullopt;
    }
    return config;
}
