/*
 * Turns the JSON settings file into a checked ServerSettings and back. LoadOrCreateServerSettings
 * either writes a file of defaults and returns those defaults, or reads the text and hands it to
 * ParseServerSettings. Parsing starts from Defaults and overwrites member by member through
 * ReadText and ReadNumber, so an absent member needs no handling of its own. A bad value goes
 * through Fail, which throws, so the caller is not left with a half-filled result.
 */
#include "server/ServerSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "fk_build_settings.h"
#include "net/Envelope.h"
#include "platform/Paths.h"

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kFileName = "server-settings.json";

// Callers pass the member's name but not its value, which keeps the message key out of the error
// text.
[[noreturn]] void Fail(const std::string& source, const std::string& what) {
    throw std::runtime_error(source + ": " + what);
}

// T is deduced from value, min and max together, so their types must agree; maxBodyBytes names
// std::size_t outright because its limits are int literals. Both limits are themselves allowed. A
// member set to null counts as present and is refused.
template <class T>
void ReadNumber(const Json& json, const char* name, T& value, T min, T max, const std::string& source) {
    const auto it = json.find(name);
    if (it == json.end()) return;
    if (!it->is_number()) Fail(source, std::string("\"") + name + "\" must be a number");
    if constexpr (std::is_integral_v<T>) {
        // A number written as 2.0 is a floating-point value to the parser and is refused here.
        if (!it->is_number_integer()) Fail(source, std::string("\"") + name + "\" must be a whole number");
        const auto v = it->get<long long>();
        if (v < static_cast<long long>(min) || v > static_cast<long long>(max))
            Fail(source, std::string("\"") + name + "\" is out of range");
        value = static_cast<T>(v);
    } else {
        const auto v = it->get<double>();
        if (!(v >= min && v <= max)) Fail(source, std::string("\"") + name + "\" is out of range");
        value = static_cast<T>(v);
    }
}

void ReadText(const Json& json, const char* name, std::string& value, const std::string& source) {
    const auto it = json.find(name);
    if (it == json.end()) return;
    if (!it->is_string()) Fail(source, std::string("\"") + name + "\" must be a text");
    value = it->get<std::string>();
}

}  // namespace

std::string ShippedBannedWordsFile() {
    return platform::FindSharedData("server/PingBiCiKu", fs::path(FK_ASSETS_DIR) / "GameDatas" / "PingBiCiKu")
        .path.string();
}

ServerSettings ServerSettings::Defaults() {
    ServerSettings s;
    s.messageKey = FK_BUILD_MESSAGE_KEY;
    s.bannedWordsFile = ShippedBannedWordsFile();
    s.acceptedVersions = ServerCommonDefine::enableVersionList;
    return s;
}

ServerSettings ParseServerSettings(const std::string& text, const std::string& source) {
    // With exceptions off, bad syntax gives a discarded value, so the error names the source like
    // the others.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) Fail(source, "not a JSON object");
    ServerSettings s = ServerSettings::Defaults();
    ReadText(json, "messageKey", s.messageKey, source);
    // Checked even when the file has no messageKey, so the build's default must pass too.
    if (!ServerCommonDefine::IsValidMd5Key(s.messageKey))
        Fail(source, "\"messageKey\" must be 32 upper-case hexadecimal digits");
    ReadText(json, "basePath", s.basePath, source);
    // The empty test comes first because front and back need a character. "/" and "/game/" pass;
    // "/game" and "/a/../b/" do not.
    if (s.basePath.empty() || s.basePath.front() != '/' || s.basePath.back() != '/' ||
        s.basePath.find_first_of("?#\\ ") != std::string::npos || s.basePath.find("..") != std::string::npos)
        Fail(source, "\"basePath\" must start and end with \"/\"");
    ReadNumber(json, "threads", s.threads, 1, 256, source);
    ReadNumber<std::size_t>(json, "maxBodyBytes", s.maxBodyBytes, 1024, 16 * 1024 * 1024, source);
    ReadNumber(json, "rateLimitPerSecond", s.rateLimitPerSecond, 0.0, 1e9, source);
    ReadNumber(json, "rateLimitBurst", s.rateLimitBurst, 1.0, 1e9, source);
    ReadNumber(json, "keepAliveMaxCount", s.keepAliveMaxCount, 1, 1000000, source);
    ReadNumber(json, "keepAliveTimeoutSeconds", s.keepAliveTimeoutSeconds, 1, 3600, source);
    ReadNumber(json, "readTimeoutSeconds", s.readTimeoutSeconds, 1, 3600, source);
    ReadText(json, "bannedWordsFile", s.bannedWordsFile, source);
    if (s.bannedWordsFile.empty()) s.bannedWordsFile = ShippedBannedWordsFile();
    if (const auto it = json.find("acceptedVersions"); it != json.end()) {
        if (!it->is_array() || it->empty()) Fail(source, "\"acceptedVersions\" must be a list of whole numbers");
        // A given list replaces the default versions instead of adding to them.
        s.acceptedVersions.clear();
        for (const auto& v : *it) {
            if (!v.is_number_integer()) Fail(source, "\"acceptedVersions\" must be a list of whole numbers");
            s.acceptedVersions.push_back(v.get<int>());
        }
    }
    ReadText(json, "updateLog", s.updateLog, source);
    ReadNumber(json, "rankingCount", s.rankingCount, 1, 10000, source);
    ReadNumber(json, "localTimeOffsetSeconds", s.localTimeOffsetSeconds, -14 * 3600, 14 * 3600, source);
    return s;
}

// The names must match those in ParseServerSettings, which ignores members it does not know: a
// mismatch would quietly bring the default back. The ordered JSON type keeps the members in the
// order set here.
std::string ServerSettingsToJson(const ServerSettings& s) {
    Json json = Json::object();
    json["messageKey"] = s.messageKey;
    json["basePath"] = s.basePath;
    json["threads"] = s.threads;
    json["maxBodyBytes"] = s.maxBodyBytes;
    json["rateLimitPerSecond"] = s.rateLimitPerSecond;
    json["rateLimitBurst"] = s.rateLimitBurst;
    json["keepAliveMaxCount"] = s.keepAliveMaxCount;
    json["keepAliveTimeoutSeconds"] = s.keepAliveTimeoutSeconds;
    json["readTimeoutSeconds"] = s.readTimeoutSeconds;
    json["bannedWordsFile"] = s.bannedWordsFile;
    json["acceptedVersions"] = s.acceptedVersions;
    json["updateLog"] = s.updateLog;
    json["rankingCount"] = s.rankingCount;
    json["localTimeOffsetSeconds"] = s.localTimeOffsetSeconds;
    return json.dump(2) + "\n";
}

ServerSettings LoadOrCreateServerSettings(const fs::path& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) throw std::runtime_error(dataDir.string() + ": cannot create the data folder: " + ec.message());
    const fs::path file = dataDir / kFileName;
    const std::string source = file.string();

    if (!fs::exists(file)) {
        const ServerSettings defaults = ServerSettings::Defaults();
        // The table's place is not written down: the file keeps following the installed one.
        ServerSettings written = defaults;
        written.bannedWordsFile.clear();
        const std::string text = ServerSettingsToJson(written);
        // In the same folder, so that the rename stays within one directory and puts the finished
        // file in place in one step.
        const fs::path temp = dataDir / (std::string(kFileName) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) Fail(temp.string(), std::string("cannot write: ") + std::strerror(errno));
        std::size_t done = 0;
        while (done < text.size()) {
            // write may take only part of the text; done marks where the next call goes on. A call
            // interrupted by a signal before writing anything is simply tried again.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                Fail(temp.string(), std::string("cannot write: ") + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        fs::rename(temp, file, ec);
        if (ec) Fail(source, "cannot write: " + ec.message());
        // Unlike the written copy, these hold the resolved table path, as parsing the new file
        // would give.
        return defaults;
    }

    struct stat st {};
    // 077 covers every group and other permission bit: 0644 is narrowed to 0600, while 0400 is
    // left as it is.
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(file.c_str(), 0600);
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(source, "cannot read");
    std::ostringstream text;
    // An empty file gives an empty text, which ParseServerSettings refuses as not a JSON object.
    text << in.rdbuf();
    return ParseServerSettings(text.str(), source);
}
