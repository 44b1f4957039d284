// A game server running in the test process on a free loopback port, with data in a fresh temporary
// folder, frozen clocks and the log captured.
#pragma once

#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/GameServer.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

inline const std::string kTestKey = "A1B2C3D4E5F60718293A4B5C6D7E8F90";

struct TempFolder : fktest::TempDir {
    TempFolder() : fktest::TempDir("fk-server-test-") {}
};

using fktest::CapturedLog;

inline ServerSettings TestSettings() {
    ServerSettings s = fktest::LoopbackSettings(kTestKey);
    s.bannedWordsFile = std::string(FK_TEST_SOURCE_DIR) + "/fixtures/PingBiCiKu";
    return s;
}

// Where the servers of a test program keep their players: unset, SQLite in the data folder; set (by
// the program that runs the same tests against PostgreSQL), the database address for a data folder
// (the same folder, the same database, so restarts find their players).
inline std::function<std::string(const std::filesystem::path& dataDir)>& TestDatabaseSource() {
    static std::function<std::string(const std::filesystem::path&)> source;
    return source;
}

class RunningServer {
public:
    explicit RunningServer(ServerSettings settings = TestSettings(), std::filesystem::path dataDir = {})
        : settings_(settings) {
        GameServerOptions options;
        options.dataDir = dataDir.empty() ? folder_.path() : dataDir;
        if (settings.database.empty() && TestDatabaseSource()) settings.database = TestDatabaseSource()(options.dataDir);
        options.settings = settings;
        options.unixSecondsNow = [this] { return unixNow.load(); };
        options.steadyNow = [this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(steadyOffsetMs.load());
        };
        options.log = [this](const std::string& line) { log.Add(line); };
        server_ = std::make_unique<fktest::LoopbackServer>(std::move(options));
        port_ = server_->port();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
        client_->set_read_timeout(10, 0);
    }
    ~RunningServer() {
        client_.reset();
        server_.reset();
    }

    httplib::Client& client() { return *client_; }
    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    GameServer& server() { return server_->server(); }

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
    std::unique_ptr<fktest::LoopbackServer> server_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
};
