// The game side of the server link: building a signed request, reading a full leaderboard answer, the
// time service's XML and the server configuration, and leaderboard round trips through WebController
// and the game's HTTP client against the real server on loopback.
//
//   fk_bench_netclient --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "net/Envelope.h"
#include "net/Messages.h"
#include "net/WebController.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "server/GameServer.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

// Times the client's end of the server protocol, from text handling alone up to real HTTP
// requests. Four benchmarks stay in memory: they build a signed form, or read an answer, an XML
// text or a configuration that was prepared before the loop. The last one starts a server on
// loopback, points the static WebController at it and counts the answers that arrive through its
// hooks. Both ends have to use the same key, so kKey goes to the server's settings as well as to
// SetMd5Key.
const std::string kKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

// Fills both lists with 100 entries whose values fall by one from each entry to the next, so they
// are already in ranking order.
RankingDataResponse FullLeaderboard() {
    RankingDataResponse response;
    for (int i = 0; i < 100; ++i) {
        response.rankingDataItems.emplace_back("霜原骑士" + std::to_string(i), 100000 - i, 50000 - i);
        response.passLevelRankingDataItems.emplace_back("白骑士" + std::to_string(i), 1000 - i);
    }
    response.selfRank = 42;
    return response;
}

void BM_BuildSignedUpload(benchmark::State& state) {
    UploadPlayerDataRequest request;
    request.userId = "0123456789ABCDEF0123456789ABCDEF";
    request.nickname = "霜原白骑士";
    request.sumZhanLi = 123456;
    request.battleZhanLi = 65432;
    request.passLevel = 321;
    request.gold = 999999;
    for (auto _ : state) {
        // ToJson is called inside the loop, so turning the request into JSON is measured together
        // with signing and encoding.
        const FormFields form = BuildRequestForm(enRequestType::UploadPlayerData, request.ToJson(), kKey);
        benchmark::DoNotOptimize(EncodeForm(form));
    }
}
BENCHMARK(BM_BuildSignedUpload);

void BM_ReadFullLeaderboardAnswer(benchmark::State& state) {
    // Written once with the same key that the loop reads it with, so the check passes and data
    // holds a value; only the reading is timed.
    const std::string body = WriteResponse(FullLeaderboard().ToJson(), kKey);
    for (auto _ : state) {
        const auto data = ReadCheckedResponse(body, kKey);
        benchmark::DoNotOptimize(RankingDataResponse::FromJson(*data));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadFullLeaderboardAnswer);

void BM_ReadTimeServiceXml(benchmark::State& state) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><t>1700000000</t></root>\n";
    for (auto _ : state) benchmark::DoNotOptimize(WebController::ReadTimeServiceXml(xml));
}
BENCHMARK(BM_ReadTimeServiceXml);

void BM_ReadServerConfig(benchmark::State& state) {
    const std::string text = DefaultServerConfigText();
    for (auto _ : state) benchmark::DoNotOptimize(WebController::ReadServerConfig(text));
}
BENCHMARK(BM_ReadServerConfig);

// Leaderboard requests in flight at once (the argument), polled the way the game's frame loop does.
void BM_LeaderboardRoundTrips(benchmark::State& state) {
    // Declared before the server that keeps its data there, so the folder is removed only after
    // the server has gone.
    const fktest::TempDir folder("fk-bench-netclient-");
    platform::Log::SetStderrEnabled(false);
    GameServerOptions options;
    options.settings = ServerSettings::Defaults();
    options.settings.messageKey = kKey;
    // As many threads as the largest argument has requests in flight.
    options.settings.threads = 8;
    // Limits this high keep the server from turning requests away, which would otherwise be
    // measured in place of answers.
    options.settings.rateLimitPerSecond = 1e9;
    options.settings.rateLimitBurst = 1e9;
    options.dataDir = folder.Path();
    options.log = [](const std::string&) {};
    auto server = std::make_unique<fktest::LoopbackServer>(std::move(options));
    // Asked of the running server, since the client's base URL below needs the port it listens on.
    const int port = server->port();

    ServerCommonDefine::SetMd5Key(kKey);
    platform::HttpClient http;
    platform::Settings settings;
    settings.Set(platform::Settings::kServerBaseUrl, "http://127.0.0.1:" + std::to_string(port) + "/");
    std::int64_t answers = 0;
    std::int64_t errors = 0;
    WebControllerHooks hooks;
    hooks.userId = [] { return std::string("0123456789ABCDEF0123456789ABCDEF"); };
    hooks.refreshRankingPanel = [&](const RankingDataResponse&) { ++answers; };
    // Stands in for the message box and counts each call as an error, so failed requests show up
    // in the counters.
    hooks.showOneButtonSelect = [&](const std::string&, const std::string&, std::function<void()>, bool) { ++errors; };
    // WebController is static and gets a pointer to the local http, so Reset has to run before
    // this function returns.
    WebController::Configure(&http, settings, hooks);

    const int inFlight = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Sends a full batch and then waits and polls until none is left; the next batch starts
        // only after that. With an argument of 8, one iteration therefore covers eight answers.
        for (int i = 0; i < inFlight; ++i) WebController::SendGetRankingRequest();
        while (WebController::RequestsInFlight() > 0) {
            http.Wait(5);
            http.Poll();
        }
    }
    // A rate over wall time, because the benchmark is registered with UseRealTime; time spent
    // waiting for the server counts.
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(answers), benchmark::Counter::kIsRate);
    state.counters["errors"] = static_cast<double>(errors);

    // The client side lets go first, and only then is the server shut down.
    WebController::Reset();
    server.reset();
    platform::Log::SetStderrEnabled(true);
}
BENCHMARK(BM_LeaderboardRoundTrips)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
