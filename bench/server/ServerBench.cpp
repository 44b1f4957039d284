// Signed requests per second against the real server on loopback, from a bounded load generator:
// T threads, each with one keep-alive client, each sending a fixed number of requests, then stopping.
// Requests are signed before the clock starts; answers are checked (status 200 and the response
// digest) and every other outcome counts as an error.
//
//   fk_bench_server --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/GameServer.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

// Shared by both ends: the server takes it as its messageKey, the body builders sign with it and
// the client threads check answers with it, so these must agree.
const std::string kKey = "00112233445566778899AABBCCDDEEFF";
constexpr int kPlayers = 20000;

std::string UserId(int n) {
    // Holds 32 hex digits and the terminating zero. The product wraps at 32 bits and the
    // multiplier is odd, so different n give different ids; n = 1 gives 24 zeros followed by
    // 9E3779B1.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%032X", n * 2654435761u);
    return buffer;
}

std::string UploadBody(int player, int round) {
    UploadPlayerDataRequest request;
    request.userId = UserId(player);
    request.nickname = "游客" + std::to_string(100000 + player);
    // The round shifts the score, so a later upload differs from the one stored at seeding (round
    // 0). Player 1000 in round 1 gives 7919013 % 5000000 = 2919013, and a battle value of 973004.
    request.sumZhanLi = (player * 7919 + round * 13) % 5000000;
    request.battleZhanLi = request.sumZhanLi / 3;
    request.passLevel = (player * 31 + round) % 1000;
    request.gold = player;
    return EncodeForm(BuildRequestForm(enRequestType::UploadPlayerData, request.ToJson(), kKey));
}

std::string RankingBody(int player) {
    GetRankingDataRequest request;
    request.userId = UserId(player);
    return EncodeForm(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kKey));
}

// One server for the whole program, with kPlayers players stored.
struct Fixture {
    Fixture() {
        GameServerOptions options;
        options.settings = ServerSettings::Defaults();
        options.settings.messageKey = kKey;
        // Above the largest client count registered below, 24.
        options.settings.threads = 32;
        options.settings.rateLimitPerSecond = 1e9;
        options.settings.rateLimitBurst = 1e9;
        // Far above the 10000 requests a client sends over its one connection.
        options.settings.keepAliveMaxCount = 1000000;
        options.dataDir = folder.Path();
        options.log = [](const std::string&) {};
        running = std::make_unique<fktest::LoopbackServer>(std::move(options));
        server = &running->server();
        port = running->port();
        // Seeds through the request handler itself, without HTTP, so the players arrive as
        // ordinary signed uploads.
        for (int p = 0; p < kPlayers; ++p) server->HandleWebServer(UploadBody(p, 0).c_str());
    }
    // Declared before running, so it exists when the constructor asks for its path and is removed
    // after the server has been destroyed.
    fktest::TempDir folder{"fk-server-bench-"};
    std::unique_ptr<fktest::LoopbackServer> running;
    GameServer* server = nullptr;
    int port = 0;
};

Fixture& Server() {
    // Built on the first call and kept until the program exits, so later benchmarks run on
    // whatever earlier ones stored.
    static Fixture fixture;
    return fixture;
}

enum Mix { kUploads = 0, kRankings = 1, kMixed = 2 };

// args: client threads, requests per thread, mix
void BM_SignedRequestsOverLoopback(benchmark::State& state) {
    // Called ahead of the timed loop to keep server start and seeding out of the measurement.
    Fixture& fixture = Server();
    const int threads = static_cast<int>(state.range(0));
    const int perThread = static_cast<int>(state.range(1));
    const auto mix = static_cast<Mix>(state.range(2));

    std::vector<std::vector<std::string>> bodies(threads);
    for (int t = 0; t < threads; ++t) {
        bodies[t].reserve(perThread);
        for (int i = 0; i < perThread; ++i) {
            // Wraps around the stored players: with 10000 per thread, t = 2 and i = 5 gives 20005
            // % 20000 = 5, so threads 0 and 2 work on the same players.
            const int player = (t * perThread + i) % kPlayers;
            // In the mixed case i = 4, 9, 14 and so on are rankings: 2000 of 10000 requests, the
            // rest uploads.
            const bool ranking = mix == kRankings || (mix == kMixed && i % 5 == 4);
            bodies[t].push_back(ranking ? RankingBody(player) : UploadBody(player, i + 1));
        }
    }

    std::atomic<long> errors{0};
    std::atomic<long> answered{0};
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // t is copied because the loop goes on changing it; the other captures are references
            // that outlive the threads, which are joined below.
            workers.emplace_back([&, t] {
                httplib::Client client("127.0.0.1", fixture.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_read_timeout(10, 0);
                for (const auto& body : bodies[t]) {
                    const auto result = client.Post("/WebServer.aspx", body, "application/x-www-form-urlencoded");
                    // The missing result is tested first, since status and body can't be read
                    // without one.
                    if (!result || result->status != 200 || !ReadCheckedResponse(result->body, kKey)) {
                        // The atomic post-increment returns the old count, so a single thread sees
                        // 0 and prints, however many fail.
                        if (errors++ == 0)
                            std::fprintf(stderr, "first error: %s\n",
                                         !result ? httplib::to_string(result.error()).c_str()
                                                 : ("status " + std::to_string(result->status) + " " +
                                                    result->body.substr(0, 80)).c_str());
                    } else {
                        ++answered;
                    }
                }
            });
        }
        for (auto& worker : workers) worker.join();
    }
    // Counts requests sent, failures included, while requests_per_s counts checked answers, so the
    // two rates part when errors occur.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * threads * perThread);
    state.counters["errors"] = static_cast<double>(errors.load());
    state.counters["answered"] = static_cast<double>(answered.load());
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(answered.load()), benchmark::Counter::kIsRate);
}

// Real time matters here: the main thread mostly waits in join, so its CPU time would inflate the
// rates. One iteration is a full run, 80000 requests for 8 threads.
BENCHMARK(BM_SignedRequestsOverLoopback)
    ->ArgNames({"threads", "per_thread", "mix"})
    ->Args({8, 10000, kUploads})
    ->Args({8, 10000, kRankings})
    ->Args({8, 10000, kMixed})
    ->Args({12, 10000, kMixed})
    ->Args({16, 10000, kUploads})
    ->Args({16, 10000, kMixed})
    ->Args({24, 10000, kMixed})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The server's own work for one request, without HTTP: parse, check, store, sign the answer.
void BM_HandleUpload(benchmark::State& state) {
    Fixture& fixture = Server();
    std::vector<std::string> bodies;
    // Signed up front, so the loop times the handler and not the building of requests.
    for (int i = 0; i < 1000; ++i) bodies.push_back(UploadBody(i, i + 7));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fixture.server->HandleWebServer(bodies[i++ % bodies.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleUpload);

void BM_HandleRanking(benchmark::State& state) {
    Fixture& fixture = Server();
    std::vector<std::string> bodies;
    // Steps of 17 spread the queries over the stored players; the last is 999 * 17 = 16983, below
    // kPlayers.
    for (int i = 0; i < 1000; ++i) bodies.push_back(RankingBody(i * 17));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fixture.server->HandleWebServer(bodies[i++ % bodies.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleRanking);

// Times parsing and the digest check on one fixed body; it needs no server, so it doesn't touch
// the fixture.
void BM_ReadAndCheckRequestForm(benchmark::State& state) {
    const std::string body = UploadBody(42, 1);
    for (auto _ : state) {
        auto form = ServerCommonDefine::PostInput(body);
        benchmark::DoNotOptimize(ServerCommonDefine::CheckMd5Code(*form, kKey));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAndCheckRequestForm);

}  // namespace
