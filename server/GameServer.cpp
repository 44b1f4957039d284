#include "server/GameServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/BannedWords.h"
#include "server/RateLimiter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr std::size_t kMaxUserIdLength = 64;
// Pending connections the listening socket queues before the kernel starts dropping new ones.
constexpr int kListenBacklog = 1024;

std::string StatusText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 413: return "request too large";
        case 429: return "too many requests";
        case 500: return "server error";
        default: return "error " + std::to_string(status);
    }
}

// Printable form of a text for a log line: control characters become "?", and it is cut short.
std::string ForLog(std::string_view text, std::size_t max = 200) {
    std::string out;
    for (const char c : text.substr(0, max)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    if (text.size() > max) out += "...";
    return out;
}

std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    if (text.empty()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

bool IsValidUserId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxUserIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

std::string EscapeRegex(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void DefaultLog(const std::string& line) {
    static std::mutex mutex;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::lock_guard lock(mutex);
    std::cerr << '[' << stamp << " UTC] " << line << '\n';
}

struct Refusal {
    int status;
    std::string reason;
};

}  // namespace

std::string DefaultServerConfigText() {
    nlohmann::ordered_json weChat = nlohmann::ordered_json::object();
    nlohmann::ordered_json antiAddiction = nlohmann::ordered_json::object();
    for (const char* channel :
         {"AppStore", "AppStoreIo", "TapTap", "TapTapIo", "A4399", "QQ", "HaoYouKuaiBao", "GooglePlay", "Steam"}) {
        weChat[channel] = {{"version", 2147483647}, {"setData", 1}};
        antiAddiction[channel] = {{"version", 0}, {"setData", 0}};
    }
    nlohmann::ordered_json config = {{"weChatChannelVersionDatas", weChat},
                                     {"antiAddictionChannelVersionDatas", antiAddiction}};
    return config.dump(2) + "\n";
}

struct GameServer::Impl {
    explicit Impl(GameServerOptions o)
        : options(std::move(o)),
          settings(options.settings),
          limiter(settings.rateLimitPerSecond, settings.rateLimitBurst) {
        if (!options.unixSecondsNow)
            options.unixSecondsNow = [] {
                return std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
        if (!options.steadyNow) options.steadyNow = [] { return std::chrono::steady_clock::now(); };
        if (!options.log) options.log = DefaultLog;
        if (!ServerCommonDefine::IsValidMd5Key(settings.messageKey))
            throw std::runtime_error("the message key must be 32 upper-case hexadecimal digits");

        if (auto loaded = BannedWords::LoadFile(settings.bannedWordsFile)) {
            banned = std::move(*loaded);
            options.log("banned words: " + std::to_string(banned.Words().size()) + " from " +
                        ForLog(settings.bannedWordsFile));
        } else {
            options.log("banned words: cannot read " + ForLog(settings.bannedWordsFile) +
                        "; refusing only \"&\" and \"=\"");
        }

        std::error_code ec;
        fs::create_directories(options.dataDir, ec);
        configFile = options.dataDir / "ServerConfig.txt";
        if (!fs::exists(configFile)) {
            std::ofstream out(configFile, std::ios::binary);
            out << DefaultServerConfigText();
            if (!out) throw std::runtime_error(configFile.string() + ": cannot write");
        }
        if (!options.store) options.store = OpenSqlitePlayerStore(options.dataDir / "players.db");
        store = options.store.get();
    }

    std::string Signed(const WebDataBase& message) const { return WriteResponse(message.ToJson(), settings.messageKey); }

    std::string CheckNickname(std::string_view nickname) const {
        if (nickname.empty()) return "empty nickname";
        const auto chars = Utf8Characters(nickname);
        if (chars.size() > static_cast<std::size_t>(ServerCommonDefine::NicknameMaxLength))
            return "nickname longer than " + std::to_string(ServerCommonDefine::NicknameMaxLength) + " characters";
        if (std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x20 || c == 0x7F; }))
            return "nickname holds a control character";
        const std::string word = banned.FindIn(nickname);
        if (!word.empty()) return "nickname holds a banned word";
        return {};
    }

    GameServer::Answer Refuse(int status, std::string reason) const { return {status, std::move(reason)}; }

    GameServer::Answer HandleWebServer(std::string_view body) {
        const auto form = ServerCommonDefine::PostInput(body);
        if (!form) return Refuse(400, "malformed form");
        for (const auto& [name, value] : *form) {
            if (name != ServerCommonDefine::RequestTypeString && name != ServerCommonDefine::VersionString &&
                name != ServerCommonDefine::DataString && name != ServerCommonDefine::CheckString)
                return Refuse(400, "unexpected field");
        }
        const std::string* type = form->Find(ServerCommonDefine::RequestTypeString);
        const std::string* version = form->Find(ServerCommonDefine::VersionString);
        if (!type || !version || !form->Contains(ServerCommonDefine::CheckString))
            return Refuse(400, "missing field");
        if (!ServerCommonDefine::CheckMd5Code(*form, settings.messageKey)) return Refuse(400, "bad check");

        const auto versionNumber = ParseInt(*version);
        if (!versionNumber) return Refuse(400, "bad version");
        if (std::find(settings.acceptedVersions.begin(), settings.acceptedVersions.end(), *versionNumber) ==
            settings.acceptedVersions.end()) {
            NeedUpdateVersionResponse update;
            update.updateLogString = settings.updateLog;
            return {200, Signed(update)};
        }

        const auto typeNumber = ParseInt(*type);
        if (!typeNumber || *typeNumber < 0 || *typeNumber > 2) return Refuse(400, "unknown request type");
        const std::string* data = form->Find(ServerCommonDefine::DataString);
        if (!data) return Refuse(400, "missing data");

        switch (static_cast<enRequestType>(*typeNumber)) {
            case enRequestType::UploadPlayerData: return Upload(*data);
            case enRequestType::GetRankingData: return Ranking(*data);
            case enRequestType::ChangeNickname: return ChangeNickname(*data);
        }
        return Refuse(400, "unknown request type");
    }

    GameServer::Answer Upload(const std::string& data) {
        const auto request = UploadPlayerDataRequest::FromJson(data);
        if (!request) return Refuse(400, "malformed data");
        if (!IsValidUserId(request->userId)) return Refuse(400, "bad user id");
        if (request->sumZhanLi < 0 || request->battleZhanLi < 0 || request->passLevel < 0 || request->gold < 0)
            return Refuse(400, "negative value");
        PlayerSummary summary;
        summary.userId = request->userId;
        summary.sumZhanLi = request->sumZhanLi;
        summary.battleZhanLi = request->battleZhanLi;
        summary.passLevel = request->passLevel;
        summary.gold = request->gold;
        summary.createDateTime = FormatWebDateTime(request->createDateTime);
        // A nickname the server would refuse is not stored; the summary is.
        const std::string nicknameProblem = CheckNickname(request->nickname);
        summary.nickname = nicknameProblem.empty() ? request->nickname : std::string("游客");
        if (!nicknameProblem.empty())
            options.log("upload from " + request->userId + ": " + nicknameProblem + "; nickname kept");
        store->SavePlayer(summary, !nicknameProblem.empty());
        return {200, Signed(WebDataBase{})};
    }

    GameServer::Answer Ranking(const std::string& data) {
        const auto request = GetRankingDataRequest::FromJson(data);
        if (!request) return Refuse(400, "malformed data");
        if (!IsValidUserId(request->userId)) return Refuse(400, "bad user id");
        return {200, Signed(store->GetRanking(request->userId, settings.rankingCount))};
    }

    GameServer::Answer ChangeNickname(const std::string& data) {
        const auto request = ChangeNicknameRequest::FromJson(data);
        if (!request) return Refuse(400, "malformed data");
        if (!IsValidUserId(request->userId)) return Refuse(400, "bad user id");
        const std::string problem = CheckNickname(request->nickname);
        if (!problem.empty()) return Refuse(400, problem);
        store->SetNickname(request->userId, request->nickname);
        return {200, Signed(store->GetRanking(request->userId, settings.rankingCount))};
    }

    // The per-address limit, checked inside each endpoint (after the body has been read, so a refused
    // request leaves a kept-alive connection in order).
    bool Limited(const httplib::Request& req, httplib::Response& res) {
        if (limiter.Allow(req.remote_addr, options.steadyNow())) return false;
        res.status = 429;
        res.set_content("too many requests", kTextType);
        return true;
    }

    void Install() {
        http.new_task_queue = [n = settings.threads] { return new httplib::ThreadPool(static_cast<size_t>(n)); };
        http.set_payload_max_length(settings.maxBodyBytes);
        http.set_tcp_nodelay(true);
        // The listening socket is noted so its accept queue can be raised once it listens.
        http.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listenSocket = sock;
        });
        http.set_keep_alive_max_count(static_cast<size_t>(settings.keepAliveMaxCount));
        http.set_keep_alive_timeout(settings.keepAliveTimeoutSeconds);
        http.set_read_timeout(settings.readTimeoutSeconds, 0);
        http.set_write_timeout(settings.readTimeoutSeconds, 0);

        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty()) res.set_content(StatusText(res.status), kTextType);
        });
        http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                options.log(std::string("request failed: ") + ForLog(e.what()));
            } catch (...) {
                options.log("request failed");
            }
            res.status = 500;
            res.set_content("server error", kTextType);
        });
        http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            if (res.status < 400) return;
            options.log("refused " + std::to_string(res.status) + " " + ForLog(req.method) + " " + ForLog(req.path) +
                        " from " + ForLog(req.remote_addr) + ": " + ForLog(res.body));
        });

        const std::string base = EscapeRegex(settings.basePath);
        http.Post(base + "WebServer\\.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            if (Limited(req, res)) return;
            const GameServer::Answer answer = HandleWebServer(req.body);
            res.status = answer.status;
            res.set_content(answer.body, kTextType);
        });
        http.Get(base + "GetServerTime\\.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            if (Limited(req, res)) return;
            res.set_content(WriteServerTimeResponse(options.unixSecondsNow() + settings.localTimeOffsetSeconds),
                            kTextType);
        });
        http.Get(base + "ServerConfig\\.txt", [this](const httplib::Request& req, httplib::Response& res) {
            if (Limited(req, res)) return;
            std::ifstream in(configFile, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (!in) {
                res.status = 500;
                res.set_content("server configuration unavailable", kTextType);
                return;
            }
            res.set_content(text.str(), kTextType);
        });
        http.Get(base + "timeservice/now\\.xml", [this](const httplib::Request& req, httplib::Response& res) {
            if (Limited(req, res)) return;
            res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><t>" +
                                std::to_string(options.unixSecondsNow()) + "</t></root>\n",
                            "application/xml; charset=utf-8");
        });
        http.Get(base + "probe/[A-Za-z0-9._-]*", [this](const httplib::Request& req, httplib::Response& res) {
            if (Limited(req, res)) return;
            res.set_content("ok", kTextType);
        });
    }

    GameServerOptions options;
    const ServerSettings settings;
    BannedWords banned;
    RateLimiter limiter;
    fs::path configFile;
    PlayerStore* store = nullptr;
    socket_t listenSocket = INVALID_SOCKET;
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> finished{false};
    bool started = false;
};

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() { Stop(); }

int GameServer::Start(const std::string& host, int port) {
    if (impl_->started) throw std::runtime_error("the server is already running");
    impl_->Install();
    int bound = port;
    if (port == 0) {
        bound = impl_->http.bind_to_any_port(host);
        if (bound <= 0) throw std::runtime_error("cannot listen on " + host);
    } else if (!impl_->http.bind_to_port(host, port)) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    // The HTTP library listens with a queue of 5 pending connections: a burst of connections beyond
    // it (many players at once, or the accepting thread briefly not running) has SYNs dropped, and
    // each such client waits a second for its retransmission. Listening again only raises the queue.
    if (impl_->listenSocket != INVALID_SOCKET && ::listen(impl_->listenSocket, kListenBacklog) != 0)
        impl_->options.log("cannot raise the accept queue; keeping the default");
    impl_->started = true;
    impl_->finished = false;
    impl_->thread = std::thread([this] {
        impl_->http.listen_after_bind();
        impl_->finished = true;
    });
    impl_->options.log("serving on " + host + ":" + std::to_string(bound) + impl_->settings.basePath);
    return bound;
}

void GameServer::Stop() {
    if (!impl_ || !impl_->started) return;
    // The listening loop must have begun, or stopping it would not reach it.
    while (!impl_->http.is_running() && !impl_->finished) std::this_thread::yield();
    impl_->http.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->started = false;
}

GameServer::Answer GameServer::HandleWebServer(std::string_view body) { return impl_->HandleWebServer(body); }

std::string GameServer::CheckNickname(std::string_view nickname) const { return impl_->CheckNickname(nickname); }
