// A game server running in the test process on a free loopback port, with data in a fresh temporary
// folder, frozen clocks and the log captured.
#pragma once

#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/GameServer.h"

inline const std::string kTestKey = "A1B2C3D4E5F60718293A4B5C6D7E8F90";

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fk-server-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct CapturedLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

inline ServerSettings TestSettings() {
    ServerSettings s = ServerSettings::Defaults();
    s.messageKey = kTestKey;
    s.bannedWordsFile = std::string(FK_TEST_SOURCE_DIR) + "/fixtures/PingBiCiKu";
    s.threads = 4;
    s.rateLimitPerSecond = 1e6;
    s.rateLimitBurst = 1e6;
    s.updateLog = "1. 新的战神\r\n2. 修正";
    return s;
}

class RunningServer {
public:
    explicit RunningServer(ServerSettings settings = TestSettings(), std::filesystem::path dataDir = {})
        : settings_(settings) {
        GameServerOptions options;
        options.settings = settings;
        options.dataDir = dataDir.empty() ? folder_.path() : dataDir;
        options.unixSecondsNow = [this] { return unixNow.load(); };
        options.steadyNow = [this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(steadyOffsetMs.load());
        };
        options.log = [this](const std::string& line) { log.Add(line); };
        server_ = std::make_unique<GameServer>(std::move(options));
        port_ = server_->Start("127.0.0.1", 0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
        client_->set_read_timeout(10, 0);
    }
    ~RunningServer() {
        client_.reset();
        server_->Stop();
    }

    httplib::Client& client() { return *client_; }
    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    GameServer& server() { return *server_; }

    // POSTs a form to the request endpoint.
    httplib::Result Post(const FormFields& form, const std::string& path = "/WebServer.aspx") {
        return client_->Post(path.c_str(), EncodeForm(form), "application/x-www-form-urlencoded");
    }
    httplib::Result PostBody(const std::string& body) {
        return client_->Post("/WebServer.aspx", body, "application/x-www-form-urlencoded");
    }

    // Sends a signed request and returns the checked data of the answer (fails the test otherwise).
    std::optional<std::string> Send(enRequestType type, const WebDataBase& message) {
        auto result = Post(BuildRequestForm(type, message.ToJson(), kTestKey));
        if (!result || result->status != 200) return std::nullopt;
        return ReadCheckedResponse(result->body, kTestKey);
    }

    std::optional<RankingDataResponse> Ranking(const std::string& userId) {
        GetRankingDataRequest request;
        request.userId = userId;
        const auto data = Send(enRequestType::GetRankingData, request);
        if (!data) return std::nullopt;
        return RankingDataResponse::FromJson(*data);
    }

    bool Upload(const std::string& userId, const std::string& nickname, int sum, int battle, int level, int gold = 0) {
        UploadPlayerDataRequest request;
        request.userId = userId;
        request.nickname = nickname;
        request.sumZhanLi = sum;
        request.battleZhanLi = battle;
        request.passLevel = level;
        request.gold = gold;
        return Send(enRequestType::UploadPlayerData, request).has_value();
    }

    // The clocks the server reads, set by the test.
    std::atomic<std::int64_t> unixNow{1700000000};
    std::atomic<std::int64_t> steadyOffsetMs{0};
    CapturedLog log;

private:
    TempFolder folder_;
    ServerSettings settings_;
    std::unique_ptr<GameServer> server_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};
