#pragma once
// The real game server running inside the test process on 127.0.0.1 and a free port.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/GameServer.h"

namespace fktest {

// Server settings for tests: the given message key, a few worker threads, no practical rate limit and a
// fixed update log.
inline ServerSettings LoopbackSettings(const std::string& messageKey) {
    ServerSettings s = ServerSettings::Defaults();
    s.messageKey = messageKey;
    s.threads = 4;
    s.rateLimitPerSecond = 1e6;
    s.rateLimitBurst = 1e6;
    s.updateLog = "1. 新的战神\r\n2. 修正";
    return s;
}

// Lines the server logs, kept for the test to read (the server logs from its worker threads).
class CapturedLog {
public:
    void Add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Starts a server with `options` on 127.0.0.1 and a port the system picks; stops it when destroyed.
class LoopbackServer {
public:
    explicit LoopbackServer(GameServerOptions options)
        : server_(std::make_unique<GameServer>(std::move(options))) {
        port_ = server_->Start("127.0.0.1", 0);
    }
    ~LoopbackServer() { server_->Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    GameServer& server() { return *server_; }
    int port() const { return port_; }

private:
    std::unique_ptr<GameServer> server_;
    int port_ = 0;
};

}  // namespace fktest
