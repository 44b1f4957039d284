#include "server/GameServer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/BannedWords.h"
#include "server/HttpServer.h"
#include "server/NicknameCharacters.h"
#include "server/RateLimiter.h"
#include "server/SignedRanking.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxUserIdLength = 64;

// Printable form of a text for a log line: control characters become "?", and it is cut short.
std::string ForLog(std::string_view text, std::size_t max = 200) {
    std::string out;
    for (const char c : text.substr(0, max)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    if (text.size() > max) out += "...";
    return out;
}

// A whole number written the plain way: digits after an optional "-", no leading zero, no "-0".
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digits || (text[digits] == '0' && text.size() > digits + 1) || text == "-0") return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

bool IsProbeName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
    });
}

bool IsValidUserId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxUserIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

// Leaderboard request bodies that passed every check, with the user id they ask for and the answer last
// given to them. The checks (form, digest, version, type, data, user id) depend on the body's bytes and
// the settings alone, so the same bytes again (a game polling the leaderboard sends the same request each
// time) need none of them; and while the store's change count is the one the answer was made at, the
// answer is still the current one (the rule of SignedRankingWriter::Answer), so it is sent again as it
// is. The answer's pieces are held weakly: the ranking writer owns them and bounds how many it keeps.
// Bounded: short bodies only, and a full shard is emptied. One hash of the body finds its entry.
class RememberedRankingRequests {
public:
    static constexpr std::size_t kMaxBody = 512;

    enum class Found { Nothing, Answer, UserId };

    // `Answer`: the answer kept for the body is current at `generation` (non-zero) and is in `answer`;
    // `UserId`: the body is remembered and `userId` is the player it asks for.
    Found Find(std::string_view body, std::uint64_t generation, GameServer::Answer& answer, std::string& userId) {
        if (body.size() > kMaxBody) return Found::Nothing;
        const std::size_t hash = std::hash<std::string_view>{}(body);
        Shard& shard = ShardFor(hash);
        std::lock_guard lock(shard.mutex);
        const auto it = shard.entries.find(hash);
        if (it == shard.entries.end() || it->second.body != body) return Found::Nothing;
        Entry& entry = it->second;
        if (generation != 0 && entry.generation == generation) {
            if (auto hold = entry.hold.lock()) {
                answer.hold = std::move(hold);
                answer.pieces = entry.pieces;
                return Found::Answer;
            }
        }
        userId = entry.userId;
        return Found::UserId;
    }

    // Remembers the body with its player and the answer just given, current at `generation` (0: the
    // answer is not to be sent again).
    void Remember(std::string_view body, const std::string& userId, const GameServer::Answer& answer,
                  std::uint64_t generation) {
        if (body.size() > kMaxBody) return;
        const std::size_t hash = std::hash<std::string_view>{}(body);
        Shard& shard = ShardFor(hash);
        std::lock_guard lock(shard.mutex);
        auto it = shard.entries.find(hash);
        if (it == shard.entries.end()) {
            if (shard.entries.size() >= kMaxPerShard) shard.entries.clear();
            it = shard.entries.try_emplace(hash).first;
        }
        Entry& entry = it->second;  // another body with the same hash is replaced
        if (entry.body != body) entry.body.assign(body);
        if (entry.userId != userId) entry.userId = userId;
        const bool keep = generation != 0 && answer.hold && !answer.pieces.empty();
        entry.generation = keep ? generation : 0;
        entry.hold = keep ? answer.hold : nullptr;
        if (keep) entry.pieces = answer.pieces;
        else entry.pieces.clear();
    }

private:
    static constexpr std::size_t kShards = 32;
    static constexpr std::size_t kMaxPerShard = 2048;
    struct Entry {
        std::string body, userId;
        std::uint64_t generation = 0;
        std::weak_ptr<const void> hold;
        std::vector<std::string_view> pieces;
    };
    struct Same {  // the key is the body's hash already
        std::size_t operator()(std::size_t hash) const { return hash; }
    };
    struct alignas(64) Shard {  // one shard's lock never shares a cache line with another's table
        std::mutex mutex;
        std::unordered_map<std::size_t, Entry, Same> entries;
    };
    Shard& ShardFor(std::size_t hash) { return shards_[(hash >> 7) % kShards]; }
    std::array<Shard, kShards> shards_;
};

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
        if (!options.store) {
            if (settings.database.empty()) {
                options.store = OpenSqlitePlayerStore(options.dataDir / "players.db");
            } else {
                options.store = OpenPostgresPlayerStore(settings.database);
                options.log("players: PostgreSQL");
            }
        }
        store = options.store.get();
    }

    std::string Signed(const WebDataBase& message) const { return WriteResponse(message.ToJson(), settings.messageKey); }

    std::string CheckNickname(std::string_view nickname) const {
        if (nickname.empty()) return "empty nickname";
        const auto chars = Utf8Characters(nickname);
        if (chars.size() > static_cast<std::size_t>(ServerCommonDefine::NicknameMaxLength))
            return "nickname longer than " + std::to_string(ServerCommonDefine::NicknameMaxLength) + " characters";
        if (std::any_of(chars.begin(), chars.end(), IsRefusedNicknameCharacter))
            return "nickname holds a control character";
        const std::string word = banned.FindIn(nickname);
        if (!word.empty()) return "nickname holds a banned word";
        return {};
    }

    GameServer::Answer Refuse(int status, std::string reason) const { return {status, std::move(reason)}; }

    using Reply = std::function<void(GameServer::Answer)>;

    // Answers one body of WebServer.aspx: at once for refusals and leaderboards, after the commit for
    // the writes (`reply` may then run on the store's thread).
    void HandleWebServer(std::string_view body, Reply reply) {
        GameServer::Answer kept;
        if (Remembered(body, kept)) return reply(std::move(kept));
        HandleNewBody(body, std::move(reply));
    }

    // The answer to a remembered leaderboard body, without any check: true when the body was
    // remembered (it passed every check before).
    bool Remembered(std::string_view body, GameServer::Answer& answer) {
        std::string userId;
        switch (rememberedRankings.Find(body, store->RankingGeneration(), answer, userId)) {
            case RememberedRankingRequests::Found::Answer: return true;
            case RememberedRankingRequests::Found::UserId: answer = RememberedRanking(body, userId); return true;
            case RememberedRankingRequests::Found::Nothing: return false;
        }
        return false;
    }

    // HandleWebServer for a body that is not remembered.
    void HandleNewBody(std::string_view body, Reply reply) {
        const auto form = ServerCommonDefine::PostInput(body);
        if (!form) return reply(Refuse(400, "malformed form"));
        for (const auto& [name, value] : *form) {
            if (name != ServerCommonDefine::RequestTypeString && name != ServerCommonDefine::VersionString &&
                name != ServerCommonDefine::DataString && name != ServerCommonDefine::CheckString)
                return reply(Refuse(400, "unexpected field"));
        }
        const std::string* type = form->Find(ServerCommonDefine::RequestTypeString);
        const std::string* version = form->Find(ServerCommonDefine::VersionString);
        if (!type || !version || !form->Contains(ServerCommonDefine::CheckString))
            return reply(Refuse(400, "missing field"));
        if (!ServerCommonDefine::CheckMd5Code(*form, settings.messageKey)) return reply(Refuse(400, "bad check"));

        const auto versionNumber = ParseInt(*version);
        if (!versionNumber) return reply(Refuse(400, "bad version"));
        if (std::find(settings.acceptedVersions.begin(), settings.acceptedVersions.end(), *versionNumber) ==
            settings.acceptedVersions.end()) {
            NeedUpdateVersionResponse update;
            update.updateLogString = settings.updateLog;
            return reply({200, Signed(update)});
        }

        const auto typeNumber = ParseInt(*type);
        if (!typeNumber || *typeNumber < 0 || *typeNumber > 2) return reply(Refuse(400, "unknown request type"));
        const std::string* data = form->Find(ServerCommonDefine::DataString);
        if (!data) return reply(Refuse(400, "missing data"));

        switch (static_cast<enRequestType>(*typeNumber)) {
            case enRequestType::UploadPlayerData: return Upload(*data, std::move(reply));
            case enRequestType::GetRankingData: return reply(Ranking(*data, body));
            case enRequestType::ChangeNickname: return ChangeNickname(*data, std::move(reply));
        }
        reply(Refuse(400, "unknown request type"));
    }

    // The answer to a write once the store reports its commit.
    PlayerStore::WriteDone AfterCommit(Reply reply, std::function<GameServer::Answer()> success) {
        return [this, reply = std::move(reply), success = std::move(success)](std::exception_ptr failure) {
            if (!failure) {
                try {
                    return reply(success());
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                options.log(std::string("request failed: ") + ForLog(e.what()));
            } catch (...) {
                options.log("request failed");
            }
            reply({500, "server error"});
        };
    }

    void Upload(const std::string& data, Reply reply) {
        const auto request = UploadPlayerDataRequest::FromJson(data);
        if (!request) return reply(Refuse(400, "malformed data"));
        if (!IsValidUserId(request->userId)) return reply(Refuse(400, "bad user id"));
        if (request->sumZhanLi < 0 || request->battleZhanLi < 0 || request->passLevel < 0 || request->gold < 0)
            return reply(Refuse(400, "negative value"));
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
        store->SavePlayerAsync(summary, !nicknameProblem.empty(),
                               AfterCommit(std::move(reply), [this] { return GameServer::Answer{200, uploadAnswer}; }));
    }

    // The signed leaderboard answer for the player as the store holds it now; `generation` (when
    // given) is the store's change count the answer stays current at (0: none).
    GameServer::Answer RankingAnswer(const std::string& userId, std::uint64_t* generation = nullptr) {
        SignedPieces signedAnswer = rankingWriter.Answer(
            userId, store->RankingGeneration(), [&] { return store->GetRankingView(userId, settings.rankingCount); });
        if (generation) *generation = signedAnswer.generation;
        GameServer::Answer answer;
        answer.hold = std::move(signedAnswer.hold);
        answer.pieces = std::move(signedAnswer.pieces);
        return answer;
    }

    // The answer to a remembered leaderboard body, remembered with it.
    GameServer::Answer RememberedRanking(std::string_view body, const std::string& userId) {
        std::uint64_t generation = 0;
        GameServer::Answer answer = RankingAnswer(userId, &generation);
        rememberedRankings.Remember(body, userId, answer, generation);
        return answer;
    }

    GameServer::Answer Ranking(const std::string& data, std::string_view body) {
        const auto request = GetRankingDataRequest::FromJson(data);
        if (!request) return Refuse(400, "malformed data");
        if (!IsValidUserId(request->userId)) return Refuse(400, "bad user id");
        return RememberedRanking(body, request->userId);
    }

    void ChangeNickname(const std::string& data, Reply reply) {
        const auto request = ChangeNicknameRequest::FromJson(data);
        if (!request) return reply(Refuse(400, "malformed data"));
        if (!IsValidUserId(request->userId)) return reply(Refuse(400, "bad user id"));
        const std::string problem = CheckNickname(request->nickname);
        if (!problem.empty()) return reply(Refuse(400, problem));
        store->SetNicknameAsync(request->userId, request->nickname,
                                AfterCommit(std::move(reply), [this, userId = request->userId] {
                                    return RankingAnswer(userId);
                                }));
    }

    static HttpAnswer ToHttp(GameServer::Answer answer) {
        HttpAnswer http{answer.status, std::move(answer.body)};
        http.hold = std::move(answer.hold);
        http.pieces = std::move(answer.pieces);
        return http;
    }

    // Routes one request read by the HTTP layer (which has applied the rate limit already).
    void Route(HttpRequest request, HttpRespond respond) {
        const std::string& base = settings.basePath;
        const bool below = request.path.size() > base.size() && request.path.compare(0, base.size(), base) == 0;
        const std::string_view name = below ? std::string_view(request.path).substr(base.size()) : std::string_view();
        if (request.method == "HEAD") request.method = "GET";  // the HTTP layer leaves the body out
        if (request.method == "POST" && name == "WebServer.aspx") {
            // A remembered leaderboard body is answered right here, without wrapping `respond`.
            GameServer::Answer kept;
            if (Remembered(request.body, kept)) return respond(ToHttp(std::move(kept)));
            return HandleNewBody(request.body, [respond = std::move(respond)](GameServer::Answer answer) {
                respond(ToHttp(std::move(answer)));
            });
        }
        if (request.method == "GET" && name == "GetServerTime.aspx")
            return respond({200, WriteServerTimeResponse(options.unixSecondsNow() + settings.localTimeOffsetSeconds)});
        if (request.method == "GET" && name == "ServerConfig.txt") {
            std::ifstream in(configFile, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            if (!in) return respond({500, "server configuration unavailable"});
            return respond({200, text.str()});
        }
        if (request.method == "GET" && name == "timeservice/now.xml")
            return respond({200,
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><t>" +
                                std::to_string(options.unixSecondsNow()) + "</t></root>\n",
                            "application/xml; charset=utf-8"});
        if (request.method == "GET" && name.rfind("probe/", 0) == 0 && IsProbeName(name.substr(6)))
            return respond({200, "ok"});
        respond({404, "not found"});
    }

    HttpServerOptions HttpOptions() {
        HttpServerOptions o;
        o.threads = settings.threads;
        o.maxBodyBytes = settings.maxBodyBytes;
        o.maxHeaderBytes = settings.maxHeaderBytes;
        o.maxHeaderFields = settings.maxHeaderFields;
        o.maxConnections = settings.maxConnections;
        o.maxConnectionsPerAddress = settings.maxConnectionsPerAddress;
        o.keepAliveMaxCount = settings.keepAliveMaxCount;
        o.keepAliveTimeout = std::chrono::seconds(settings.keepAliveTimeoutSeconds);
        o.requestTimeout = std::chrono::seconds(settings.readTimeoutSeconds);
        o.trustedProxies = settings.trustedProxies;
        o.mayConnect = [this](const std::string& address) { return limiter.WouldAllow(address, options.steadyNow()); };
        o.admit = [this](const std::string& address) { return limiter.Allow(address, options.steadyNow()); };
        o.handle = [this](HttpRequest request, HttpRespond respond) { Route(std::move(request), std::move(respond)); };
        o.log = options.log;
        return o;
    }

    GameServerOptions options;
    const ServerSettings settings;
    BannedWords banned;
    RateLimiter limiter;
    SignedRankingWriter rankingWriter{settings.messageKey};
    RememberedRankingRequests rememberedRankings;
    const std::string uploadAnswer = Signed(WebDataBase{});  // the same for every upload
    fs::path configFile;
    PlayerStore* store = nullptr;
    std::unique_ptr<HttpServer> http;
};

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() {
    Stop();
    // The store goes first: it may still run commit callbacks, which answer through the HTTP layer.
    if (impl_) impl_->options.store.reset();
}

int GameServer::Start(const std::string& host, int port) {
    if (impl_->http) throw std::runtime_error("the server is already running");
    auto http = std::make_unique<HttpServer>(impl_->HttpOptions());
    const int bound = http->Listen(host, port);
    impl_->http = std::move(http);
    impl_->options.log("serving on " + host + ":" + std::to_string(bound) + impl_->settings.basePath);
    return bound;
}

void GameServer::Stop() {
    if (!impl_ || !impl_->http) return;
    impl_->http->Stop();
}

GameServer::Answer GameServer::HandleWebServer(std::string_view body) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    impl_->HandleWebServer(body, [&answer](Answer a) { answer.set_value(std::move(a)); });
    Answer a = future.get();
    if (!a.pieces.empty()) {
        a.body.clear();
        for (const auto piece : a.pieces) a.body += piece;
        a.pieces.clear();
        a.hold.reset();
    }
    return a;
}

std::string GameServer::CheckNickname(std::string_view nickname) const { return impl_->CheckNickname(nickname); }
