// The companion game server: the signed request endpoint, the leaderboards and nicknames, the time
// answers, the server configuration and, for play without internet, a stand-in public time service
// and the network probe pages. All endpoints lie below the settings' base path:
//
//   POST WebServer.aspx       signed form (requestType, version, data, check) -> signed response
//   GET  GetServerTime.aspx   "t=<seconds>" in the game's local time (UTC + localTimeOffsetSeconds)
//   GET  ServerConfig.txt     <data folder>/ServerConfig.txt (a default is written on first start)
//   GET  timeservice/now.xml  <root><t>UTC seconds</t></root>
//   GET  probe/<anything>     "ok"
//
// Refused requests get 400 (malformed form, bad check, unknown type, bad data or nickname), 404, 413
// (body over maxBodyBytes), 415 (a compressed body), 431 (oversize header), 429 (rate limit) or 503
// (connection caps) with a short text, and one log line each; the HTTP layer (HttpServer.h) bounds
// every connection. The message key never appears in a log line or an answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/PlayerStore.h"
#include "server/ServerSettings.h"

struct GameServerOptions {
    ServerSettings settings = ServerSettings::Defaults();
    // Holds ServerConfig.txt and, unless `store` is given, the player database players.db.
    std::filesystem::path dataDir;
    // Seconds since 1970-01-01 00:00:00 UTC; default: the system clock.
    std::function<std::int64_t()> unixSecondsNow;
    // The clock of the rate limit; default: std::chrono::steady_clock.
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
    // One line per call; default: standard error with a UTC time stamp.
    std::function<void(const std::string&)> log;
    // Default: SQLite in dataDir.
    std::unique_ptr<PlayerStore> store;
};

class GameServer {
public:
    // Loads the banned words (falling back to "&" and "=" with a log line), writes the default
    // ServerConfig.txt when missing and opens the store. Throws std::runtime_error.
    explicit GameServer(GameServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds to host:port (port 0: any free port) and serves on background threads until Stop.
    // Returns the bound port; throws std::runtime_error when the address cannot be bound (a port
    // already in use is never shared).
    int Start(const std::string& host, int port);
    // Stops accepting, closes idle connections at once, lets the requests being answered finish and
    // waits for the threads; also done by the destructor.
    void Stop();

    struct Answer {
        int status = 200;
        std::string body;
        // Inside the server a leaderboard answer travels as shared pieces (see HttpAnswer::pieces);
        // HandleWebServer gives them joined in `body`.
        std::shared_ptr<const void> hold;
        std::vector<std::string_view> pieces;
    };
    // The answer to one request body of WebServer.aspx (what the HTTP endpoint sends); waits for the
    // commit of a write.
    Answer HandleWebServer(std::string_view body);

    // The refusal reason of a nickname ("" when acceptable): empty, too long, a control character or
    // a banned word.
    std::string CheckNickname(std::string_view nickname) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The default ServerConfig.txt: the anti-addiction check switched off and the support-code gift shown
// for every distribution channel.
std::string DefaultServerConfigText();
