// Clients that do not play by the rules: compressed bodies, requests that never finish, idle and
// crowding connections, oversize headers, floods from one address, and what stopping and starting
// the server does around them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "ServerTestSupport.h"

namespace {

using namespace std::chrono_literals;

const std::string kUser = "0123456789ABCDEF0123456789ABCDEF";

// Builds the form body of a signed ranking request. Tests that announce the length themselves keep
// one result and use it for both the length and the body, so the two agree.
std::string RankingBody() {
    GetRankingDataRequest request;
    request.userId = kUser;
    return EncodeForm(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey));
}

// Returns the head alone, including the blank line that ends it. Each extra field must bring its
// own "\r\n", and the announced length is independent of what the caller then sends, which lets a
// test promise a body and hold it back.
std::string PostHead(const std::string& extraFields, std::size_t contentLength) {
    return "POST /WebServer.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           extraFields + "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

// A signed leaderboard request on a fresh connection gets its answer within `wait`.
bool AnswersWithin(int port, std::chrono::seconds wait) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(wait);
    client.set_read_timeout(wait);
    const auto result = client.Post("/WebServer.aspx", RankingBody(), "application/x-www-form-urlencoded");
    // A null result means the connection failed or timed out. Status 200 alone is not enough: the
    // body must also pass the check with the test key.
    return result && result->status == 200 && ReadCheckedResponse(result->body, kTestKey);
}

TEST(ServerHostileClients, CompressedBodiesAreRefusedBeforeTheBodyIsRead) {
    RunningServer s;
    // "identity" means no compression, yet it is refused like the others, and so is a list of
    // codings.
    for (const char* coding : {"gzip", "br", "deflate", "identity", "x-gzip, br"}) {
        RawConnection c(s.port());
        ASSERT_TRUE(c.connected());
        // The header promises a body that never comes: only an answer given before reading it arrives.
        ASSERT_TRUE(c.Send(PostHead(std::string("Content-Encoding: ") + coding + "\r\n", 60000)));
        const auto answer = c.ReadAnswer(3s);
        ASSERT_TRUE(answer) << coding;
        EXPECT_EQ(RawConnection::Status(*answer), 415) << coding;
        EXPECT_EQ(RawConnection::Body(*answer), "compressed bodies are not accepted") << coding;
    }
    EXPECT_TRUE(AnswersWithin(s.port(), 3s));
}

TEST(ServerHostileClients, ARequestMustArriveWholeWithinTheDeadline) {
    ServerSettings settings = TestSettings();
    // The deadline covers the whole request, not the gap between two reads. A byte every 100 ms
    // would keep resetting a per-read timeout of 1 s, and the dribbling connections would stay
    // open.
    settings.readTimeoutSeconds = 1;
    RunningServer s(settings);
    struct Case {
        const char* what;
        std::string start;
        std::string dribble;  // then sent one byte per 100 ms
    };
    const std::vector<Case> cases = {
        {"header sent a byte at a time", "GET /probe/a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", std::string(60, 'a')},
        {"body sent a byte at a time", PostHead("", 60), std::string(60, 'b')},
        {"body that stalls", PostHead("", 60) + "requestType=1", ""},
    };
    for (const auto& c : cases) {
        RawConnection connection(s.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.Send(c.start));
        bool closed = false;
        // 40 rounds of up to 100 ms give about 4 s. The dribbles are 60 bytes long, so neither can
        // complete its request within the loop, and a close can only come from the deadline.
        for (std::size_t i = 0; i < 40 && !closed; ++i) {
            // A failed send already means the server has closed the connection. Otherwise
            // ClosedWithin both paces the bytes and looks for the close; once the dribble is used
            // up, or when it is empty, the loop just waits.
            if (i < c.dribble.size() && !connection.Send(c.dribble.substr(i, 1))) closed = true;
            else closed = connection.ClosedWithin(100ms);
        }
        EXPECT_TRUE(closed) << c.what << ": still open after 4 s with a 1 s deadline";
    }
    EXPECT_TRUE(AnswersWithin(s.port(), 3s));
}

TEST(ServerHostileClients, IdleAndSlowConnectionsDoNotDelayAValidRequest) {
    ServerSettings settings = TestSettings();
    // 48 connections face 2 threads, and both timeouts are 30 s, so no timeout can free a thread
    // within the 3 s allowed below. The valid request is answered only if waiting connections do
    // not occupy the threads.
    settings.threads = 2;
    settings.readTimeoutSeconds = 30;
    settings.keepAliveTimeoutSeconds = 30;
    RunningServer s(settings);
    std::vector<std::unique_ptr<RawConnection>> crowd;
    for (int i = 0; i < 48; ++i) {
        crowd.push_back(std::make_unique<RawConnection>(s.port()));
        ASSERT_TRUE(crowd.back()->connected());
        // Every third connection, 16 of the 48, sends a header without its closing blank line; the
        // other 32 send nothing.
        if (i % 3 == 0) crowd.back()->Send("GET /probe/a HTTP/1.1\r\nHost: x\r\n");  // half a request
    }
    EXPECT_TRUE(AnswersWithin(s.port(), 3s));
}

TEST(ServerHostileClients, OversizeHeadersGet431) {
    RunningServer s;  // defaults: 8 KB and 64 fields
    std::string manyFields;
    // These 200 fields take 2090 bytes together, well under 8 KB, so this case can only trip the
    // limit on the number of fields.
    for (int i = 0; i < 200; ++i) manyFields += "X-F" + std::to_string(i) + ": 1\r\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"200 short fields", manyFields},
        {"one 20 KB field", "X-Long: " + std::string(20000, 'a') + "\r\n"},
        {"a 20 KB path", ""},
    };
    for (const auto& [what, fields] : cases) {
        RawConnection c(s.port());
        ASSERT_TRUE(c.connected());
        // An empty field list marks the long-path case, which shows that the request line counts
        // towards the limit too.
        const std::string path = fields.empty() ? "/probe/" + std::string(20000, 'a') : "/probe/a";
        c.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n");
        const auto answer = c.ReadAnswer(3s);
        ASSERT_TRUE(answer) << what;
        EXPECT_EQ(RawConnection::Status(*answer), 431) << what;
        EXPECT_EQ(RawConnection::Body(*answer), "request header too large") << what;
    }
    // Within the bounds the same kind of request is served.
    RawConnection c(s.port());
    c.Send("GET /probe/a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\nX-B: " + std::string(4000, 'b') + "\r\n\r\n");
    const auto answer = c.ReadAnswer(3s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(RawConnection::Status(*answer), 200);
}

TEST(ServerHostileClients, ConnectionsAreCappedPerAddressAndInTotal) {
    struct Case {
        const char* what;
        int total;
        int perAddress;
    };
    // Each case sets one limit to 3 and the other to 100, so the refusal of the fourth connection
    // can come only from the limit being tested.
    for (const Case c : {Case{"per address", 100, 3}, Case{"in total", 3, 100}}) {
        ServerSettings settings = TestSettings();
        settings.maxConnections = c.total;
        settings.maxConnectionsPerAddress = c.perAddress;
        RunningServer s(settings);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(s.port()));
        // The held ones are served.
        ASSERT_TRUE(held[0]->Send("GET /probe/a HTTP/1.1\r\nHost: x\r\n\r\n"));
        const auto served = held[0]->ReadAnswer(3s);
        ASSERT_TRUE(served) << c.what;
        EXPECT_EQ(RawConnection::Status(*served), 200) << c.what;

        RawConnection extra(s.port());
        ASSERT_TRUE(extra.connected());
        // The extra connection sends nothing: the refusal must come on connecting, without waiting
        // for a request.
        const auto answer = extra.ReadAnswer(3s);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(RawConnection::Status(*answer), 503) << c.what;
        EXPECT_EQ(RawConnection::Body(*answer), "too many connections") << c.what;
        // The close may already have been noticed while the answer was read, so either sign of it
        // counts.
        EXPECT_TRUE(extra.closedByPeer() || extra.ClosedWithin(2s)) << c.what;

        // A closed connection frees its place.
        held.pop_back();
        bool servedAgain = false;
        // The server learns of the closed connection in its own time, so an early attempt may
        // still get 503. The test retries up to 30 times, with a short pause after each refusal.
        for (int attempt = 0; attempt < 30 && !servedAgain; ++attempt) {
            RawConnection again(s.port());
            again.Send("GET /probe/a HTTP/1.1\r\nHost: x\r\n\r\n");
            const auto a = again.ReadAnswer(2s);
            servedAgain = a && RawConnection::Status(*a) == 200;
            if (!servedAgain) std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(servedAgain) << c.what;
    }
}

TEST(ServerHostileClients, ARateLimitedAddressIsAnsweredBeforeItsBodyIsRead) {
    ServerSettings settings = TestSettings();
    settings.rateLimitBurst = 2;
    // With no refill the two tokens never come back, so the result does not depend on how fast the
    // test runs. The two GET requests below use them up, and both later rounds must be refused.
    settings.rateLimitPerSecond = 0;
    RunningServer s(settings);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.client().Get("/probe/a")->status, 200);
    for (int round = 0; round < 2; ++round) {
        RawConnection c(s.port());
        ASSERT_TRUE(c.connected());
        ASSERT_TRUE(c.Send(PostHead("", 50000)));  // a body the server never needs to see
        const auto answer = c.ReadAnswer(3s);
        ASSERT_TRUE(answer) << round;
        EXPECT_EQ(RawConnection::Status(*answer), 429) << round;
        EXPECT_EQ(RawConnection::Body(*answer), "too many requests") << round;
    }
}

// Behind a trusted proxy the limit applies to the player's address the proxy names; anybody else
// naming an address changes nothing.
TEST(ServerHostileClients, TheRateLimitFollowsXRealIpOnlyFromATrustedProxy) {
    struct Case {
        const char* what;
        std::vector<std::string> trusted;
        std::vector<int> statuses;  // for players 10.0.0.1, 10.0.0.1, 10.0.0.2
    };
    for (const Case& c : {Case{"trusted", {"127.0.0.1"}, {200, 429, 200}}, Case{"not trusted", {}, {200, 429, 429}}}) {
        ServerSettings settings = TestSettings();
        settings.rateLimitBurst = 1;
        settings.rateLimitPerSecond = 0;
        settings.trustedProxies = c.trusted;
        // A new server for each case starts with unused buckets; sharing one would carry spent
        // tokens into the second case.
        RunningServer s(settings);
        std::vector<int> statuses;
        for (const char* player : {"10.0.0.1", "10.0.0.1", "10.0.0.2"}) {
            RawConnection connection(s.port());
            connection.Send(std::string("GET /probe/a HTTP/1.1\r\nHost: x\r\nX-Real-IP: ") + player + "\r\n\r\n");
            const auto answer = connection.ReadAnswer(3s);
            // A missing answer is recorded as 0, so it shows up as a mismatch in the list instead
            // of being dereferenced.
            statuses.push_back(answer ? RawConnection::Status(*answer) : 0);
        }
        EXPECT_EQ(statuses, c.statuses) << c.what;
    }
}

// A client that asks leave to send its body (curl does, for larger bodies) gets it at once.
TEST(ServerHostileClients, AClientWaitingForLeaveToSendItsBodyGetsIt) {
    RunningServer s;
    const std::string body = RankingBody();
    RawConnection c(s.port());
    ASSERT_TRUE(c.Send(PostHead("Expect: 100-continue\r\n", body.size())));
    const auto leave = c.ReadAnswer(2s);
    ASSERT_TRUE(leave);
    // rfind with position 0 tests for a prefix: the interim answer must come first and be
    // complete, before any of the body has been sent.
    EXPECT_EQ(leave->rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u) << *leave;
    ASSERT_TRUE(c.Send(body));
    auto answer = c.ReadAnswer(3s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(RawConnection::Status(*answer), 200);
    EXPECT_TRUE(ReadCheckedResponse(RawConnection::Body(*answer), kTestKey));
}

TEST(ServerHostileClients, ASecondServerOnABusyPortRefusesToStart) {
    RunningServer s;
    TempFolder data;
    GameServerOptions options;
    options.settings = TestSettings();
    // The second server gets its own data directory, so the port is the one thing the two servers
    // compete for.
    options.dataDir = data.path();
    options.log = [](const std::string&) {};
    GameServer second(std::move(options));
    try {
        second.Start("127.0.0.1", s.port());
        ADD_FAILURE() << "a second server started on a busy port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("already in use"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(AnswersWithin(s.port(), 3s));
}

TEST(ServerHostileClients, TheProgramExitsWithAMessageWhenItsPortIsBusy) {
    RunningServer s;
    TempFolder data;
    const auto errors = data.path() / "stderr.txt";
    // "timeout" ends a program that wrongly keeps serving; it then exits with 124.
    const std::string command = std::string("timeout 10 '") + FK_SERVER_PROGRAM + "' --listen 127.0.0.1:" +
                                std::to_string(s.port()) + " --data-dir '" + (data.path() / "d").string() +
                                "' 2> '" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // The exit code means something only if the shell ended normally rather than by a signal, so
    // this is checked first. "timeout" passes on the program's own code when it ends in time.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("already in use"), std::string::npos) << text.str();
    // The program must not announce that it is serving before it has really taken the port.
    EXPECT_EQ(text.str().find("serving on"), std::string::npos) << text.str();
}

TEST(ServerHostileClients, StopDoesNotWaitForIdleKeptAliveClients) {
    ServerSettings settings = TestSettings();
    // The keep-alive time is far longer than the 2 s allowed for Stop, so a Stop that waited for
    // idle clients to time out would fail. The halfway connection covers a header that has begun
    // but not ended.
    settings.keepAliveTimeoutSeconds = 60;
    auto s = std::make_unique<RunningServer>(settings);
    ASSERT_TRUE(s->Ranking(kUser));  // its client stays connected, idle
    RawConnection idle(s->port());
    RawConnection halfway(s->port());
    halfway.Send("GET /probe/a HTTP/1.1\r\n");
    const auto before = std::chrono::steady_clock::now();
    s->server().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_TRUE(idle.ClosedWithin(1s));
    EXPECT_TRUE(halfway.ClosedWithin(1s));
}

// A store whose writes wait until the test opens the gate.
class GateStore final : public PlayerStore {
public:
    // Runs on the server's side of the test. It reports its arrival, then blocks until Open, and
    // records the player only afterwards, so Saved stays empty while the gate is shut.
    void SavePlayer(const PlayerSummary& summary, bool) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // Waiting releases the mutex, so Open and Saved can still take it. The predicate handles
        // spurious wake-ups and a gate that was opened before the wait began.
        changed_.wait(lock, [this] { return open_; });
        saved_.push_back(summary.userId);
    }
    void SetNickname(const std::string&, const std::string&) override {}
    std::optional<PlayerSummary> FindPlayer(const std::string&) override { return std::nullopt; }
    RankingDataResponse GetRanking(const std::string&, int) override { return {}; }

    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        // The wait is bounded, so an upload that never arrives fails the test instead of hanging
        // it.
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> Saved() {
        std::lock_guard lock(mutex_);
        return saved_;
    }

private:
    // The mutex guards the three members below. One condition variable serves both directions, the
    // test waiting for entry and the store waiting for the gate, so changes are announced with
    // notify_all; notify_one could wake the wrong waiter.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, open_ = false;
    std::vector<std::string> saved_;
};

TEST(ServerHostileClients, StopFinishesTheRequestsInFlight) {
    TempFolder data;
    GameServerOptions options;
    options.settings = TestSettings();
    options.dataDir = data.path();
    options.log = [](const std::string&) {};
    auto gate = std::make_unique<GateStore>();
    // Ownership moves to the server through the options, so this raw pointer may be used only
    // while the server keeps its store.
    GateStore* store = gate.get();
    options.store = std::move(gate);
    fktest::LoopbackServer server(std::move(options));

    UploadPlayerDataRequest upload;
    upload.userId = kUser;
    upload.nickname = "在途";
    int status = 0;
    std::string body;
    std::thread client([&] {
        httplib::Client c("127.0.0.1", server.port());
        c.set_read_timeout(10, 0);
        const auto answer = c.Post("/WebServer.aspx",
                        EncodeForm(BuildRequestForm(enRequestType::UploadPlayerData, upload.ToJson(), kTestKey)),
                        "application/x-www-form-urlencoded");
        // The client thread writes these two variables without a lock; the test reads them only
        // after join, which orders the accesses.
        if (answer) status = answer->status, body = answer->body;
    });
    if (!store->WaitEntered()) {
        // The gate must be opened and the thread joined before FAIL returns from the test. The
        // client could otherwise stay blocked, and destroying a thread that is still joinable ends
        // the whole program.
        store->Open();
        client.join();
        FAIL() << "the upload never reached the store; answer " << status << " " << body;
    }
    // Stop needs its own thread: it waits for the upload, and the upload waits for the gate that
    // this thread opens. Called here directly, it would never get as far as Open.
    std::thread stopper([&] { server.server().Stop(); });
    std::this_thread::sleep_for(200ms);  // the stop is under way while the upload waits
    store->Open();
    client.join();
    stopper.join();
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(ReadCheckedResponse(body, kTestKey));
    EXPECT_EQ(store->Saved(), std::vector<std::string>{kUser});
    // Once Stop has returned, the port no longer accepts connections.
    RawConnection after(server.port());
    EXPECT_FALSE(after.connected());
}

}  // namespace
