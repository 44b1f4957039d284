// The game server's settings, kept in <data folder>/server-settings.json.
//
// The file is written with the defaults below on first start (readable by its owner only, mode
// 0600, since it holds the message key). Members missing from the file keep their defaults; a member
// of the wrong kind or out of range stops the start with an error naming the file and the member.
// The message key is never written to a log or an error text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct ServerSettings {
    // The constant mixed into every check digest (32 upper-case hexadecimal digits), shared with the
    // game. Default: the build setting.
    std::string messageKey;
    // Path prefix of every endpoint ("/" or "/something/"), matching the game's server base address.
    std::string basePath = "/";
    // Worker threads answering requests (each keep-alive connection holds one while it is open).
    int threads = 16;
    // Largest request body accepted; larger bodies are answered 413.
    std::size_t maxBodyBytes = 64 * 1024;
    // Per-address token bucket: sustained requests per second and burst size.
    double rateLimitPerSecond = 20.0;
    double rateLimitBurst = 60.0;
    // Keep-alive: requests per connection and idle seconds before a connection is closed.
    int keepAliveMaxCount = 1000;
    int keepAliveTimeoutSeconds = 5;
    // Seconds a client may take to send its request.
    int readTimeoutSeconds = 5;
    // The banned-word table ("\r\n" rows of ","-separated words). Empty in the file: the shipped one,
    // ShippedBannedWordsFile().
    std::string bannedWordsFile;
    // Protocol versions accepted; other versions get the update answer.
    std::vector<int> acceptedVersions;
    // The change log shown with the update answer.
    std::string updateLog = "新版本已经发布，请更新到最新版本。";
    // Places in each leaderboard.
    int rankingCount = 100;
    // Offset of the game's local time from UTC in seconds (China Standard Time, UTC+8): the server's
    // time endpoint answers in that local time, the stand-in public time service in UTC.
    int localTimeOffsetSeconds = 8 * 3600;

    // The defaults: build message key, the shipped banned words, version 3.
    static ServerSettings Defaults();
};

// The banned-word table the server ships: "server/PingBiCiKu" in the shared data folder (beside the
// program, then the XDG data folders; see platform/Paths.h); a server run from its build folder uses
// the game's table in the checkout. Empty when there is none.
std::string ShippedBannedWordsFile();

// Reads <dataDir>/server-settings.json, creating the folder and writing the file with the defaults
// when it is missing. A file readable by others is narrowed to mode 0600. Throws std::runtime_error.
ServerSettings LoadOrCreateServerSettings(const std::filesystem::path& dataDir);

// Reads settings from JSON text (members missing keep their defaults). Throws std::runtime_error
// naming `source` and the bad member.
ServerSettings ParseServerSettings(const std::string& text, const std::string& source);

// The JSON text of the settings (the message key included: for the settings file only).
std::string ServerSettingsToJson(const ServerSettings& settings);
