// The game server under load, side by side on loopback, figures printed (bounded: a few seconds per
// run, loopback only):
//   1. signed leaderboard requests against a bare "hello" endpoint of the same HTTP layer, with the
//      same load tool (wrk, a Lua script of pre-signed bodies);
//   2. uploads per second with SQLite (group commit);
//   3. the latency of a valid request while 1 000 idle and 100 slowloris connections are open;
//   4. the memory a 1 KB gzip bomb costs (64 of them at once);
//   5. with PostgreSQL (a throwaway cluster): uploads and leaderboards per second with one instance
//      and with two instances on the same database.
//
//   fk_bench_server_load [--seconds N] [--connections N] [--rounds N] [--wrk-threads N] [--server-threads N]
//                        [--no-postgres]
//                        [--leaderboard-only]
// Each phase is announced on standard error ("phase leaderboard 2") for a profiler to attach to.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/server/RawConnection.h"
#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/GameServer.h"
#include "server/HttpServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

const std::string kKey = "00112233445566778899AABBCCDDEEFF";
constexpr int kPlayers = 20000;
int gSeconds = 5;
int gConnections = 256;
int gRounds = 3;
// The load tool gets more threads than the server under test: a server that outruns wrk would be measured
// at wrk's own limit (with 8 server threads against 4 wrk threads, wrk ran at 400 % while the servers had
// idle time, and even a bare endpoint with a leaderboard-sized body came out at 0.8-0.86 of the hello).
int gWrkThreads = 8;
int gServerThreads = 4;

// The phase about to run, on standard error (for attaching a profiler to it).
void Phase(const char* name, int round) {
    std::fprintf(stderr, "phase %s %d\n", name, round);
    std::fflush(stderr);
}

std::string UserId(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%032X", n * 2654435761u);
    return buffer;
}

std::string UploadBody(int player, int round) {
    UploadPlayerDataRequest request;
    request.userId = UserId(player);
    request.nickname = "游客" + std::to_string(100000 + player);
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

ServerSettings LoadSettings() {
    ServerSettings s = ServerSettings::Defaults();
    s.messageKey = kKey;
    s.threads = gServerThreads;
    s.rateLimitPerSecond = 1e9;
    s.rateLimitBurst = 1e9;
    s.keepAliveMaxCount = 1000000;
    s.maxConnections = 100000;
    s.maxConnectionsPerAddress = 100000;  // every load connection comes from 127.0.0.1
    return s;
}

std::unique_ptr<GameServer> StartServer(ServerSettings settings, const std::filesystem::path& dir, int& port) {
    GameServerOptions options;
    options.settings = std::move(settings);
    options.dataDir = dir;
    options.log = [](const std::string&) {};
    auto server = std::make_unique<GameServer>(std::move(options));
    port = server->Start("127.0.0.1", 0);
    return server;
}

struct WrkResult {
    double requestsPerSecond = 0;
    long requests = 0;
    double serverCpuMicros = 0;  // this process's CPU time (user + system) per answered request
    std::string p50, p99;
    long errors = 0;  // non-2xx answers and socket errors
    bool ran = false;
};

// A Lua script for wrk that POSTs the bodies in turn (each thread from its own offset).
std::string WriteScript(const std::filesystem::path& file, const std::vector<std::string>& bodies) {
    std::ofstream out(file);
    out << "local bodies = {\n";
    for (const auto& b : bodies) out << "\"" << b << "\",\n";  // URL-encoded: no quote or backslash
    out << "}\n"
           "local threads = 0\n"
           "function setup(thread) threads = threads + 1; thread:set(\"offset\", threads * 7919) end\n"
           "function init(args) i = offset or 0 end\n"
           "local headers = { [\"Content-Type\"] = \"application/x-www-form-urlencoded\" }\n"
           "function request()\n"
           "  i = i + 1\n"
           "  return wrk.format(\"POST\", nil, headers, bodies[(i % #bodies) + 1])\n"
           "end\n";
    return file.string();
}

WrkResult RunWrk(int port, const std::string& path, const std::string& script, int threads, int connections) {
    WrkResult result;
    std::string command = "wrk --latency -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
                          std::to_string(gSeconds) + "s";
    if (!script.empty()) command += " -s '" + script + "'";
    command += " http://127.0.0.1:" + std::to_string(port) + path + " 2>&1";
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    result.ran = pclose(pipe) == 0;
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Requests/sec:") words >> result.requestsPerSecond;
        else if (line.find(" requests in ") != std::string::npos) result.requests = std::atol(first.c_str());
        else if (first == "50%") words >> result.p50;
        else if (first == "99%") words >> result.p99;
        else if (first == "Non-2xx") {
            std::string skip;
            long n = 0;
            words >> skip >> skip >> skip >> n;
            result.errors += n;
        } else if (first == "Socket") {
            // Socket errors: connect 0, read 0, write 0, timeout 0
            std::string word;
            while (words >> word) {
                long n = std::atol(word.c_str());
                if (n > 0 && word.find_first_not_of("0123456789,") == std::string::npos) result.errors += n;
            }
        }
    }
    if (!result.ran) std::fprintf(stderr, "wrk failed:\n%s\n", text.c_str());
    if (result.requests > 0) result.serverCpuMicros = cpu * 1e6 / static_cast<double>(result.requests);
    return result;
}

void Print(const char* what, const WrkResult& r) {
    // (no CPU figure for runs made side by side in parallel: the process's CPU time covers both)
    std::printf("%-58s %10.0f req/s   p50 %-8s p99 %-8s errors %ld", what, r.requestsPerSecond, r.p50.c_str(),
                r.p99.c_str(), r.errors);
    if (r.serverCpuMicros > 0) std::printf("   server CPU %.1f us/request", r.serverCpuMicros);
    std::printf("\n");
    std::fflush(stdout);
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Stores kPlayers players, from several threads so that their writes share transactions.
void Populate(GameServer& server) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&server, t] {
            for (int p = t; p < kPlayers; p += 32) server.HandleWebServer(UploadBody(p, 0));
        });
    for (auto& thread : threads) thread.join();
}

std::string PostRequest(const std::string& body, const std::string& extra = "") {
    return "POST /WebServer.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void SlowClientsLatency(const std::filesystem::path& dir) {
    ServerSettings settings = LoadSettings();
    settings.readTimeoutSeconds = 20;  // the crowd stays open for the whole measurement
    int port = 0;
    auto server = StartServer(settings, dir, port);
    Populate(*server);

    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<RawConnection>(port));
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        slow.back()->Send("POST /WebServer.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        while (!stop) {
            for (auto& c : slow) c->Send("a");
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    const std::size_t open = idle.size() + slow.size();

    RawConnection client(port);
    std::vector<double> ms;
    int failures = 0;
    for (int i = 0; i < 500; ++i) {
        const auto start = std::chrono::steady_clock::now();
        client.Send(PostRequest(RankingBody(i)));
        const auto answer = client.ReadAnswer(5s);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!answer || RawConnection::Status(*answer) != 200 || !ReadCheckedResponse(RawConnection::Body(*answer), kKey))
            ++failures;
    }
    stop = true;
    dribble.join();
    std::sort(ms.begin(), ms.end());
    std::printf("valid leaderboard request with %zu idle/slowloris connections open: p50 %.2f ms, p99 %.2f ms, "
                "max %.2f ms, failures %d of 500 (goal: <= 50 ms)\n",
                open, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), failures);
    std::fflush(stdout);
}

void BombMemory(const std::filesystem::path& dir) {
    int port = 0;
    auto server = StartServer(LoadSettings(), dir, port);
    // 1 MB of zeros, gzipped: about 1 KB.
    FILE* pipe = popen("head -c 1000000 /dev/zero | gzip -9", "r");
    std::string bomb;
    char buffer[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bomb.append(buffer, n);
    if (pipe) pclose(pipe);
    const long before = RssKb();
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<RawConnection>(port));
        clients.back()->Send(PostRequest(bomb, "Content-Encoding: gzip\r\n"));
    }
    int refused = 0;
    for (auto& c : clients) {
        const auto answer = c->ReadAnswer(5s);
        if (answer && RawConnection::Status(*answer) == 415) ++refused;
    }
    const long after = RssKb();
    std::printf("64 gzip bombs of %zu bytes (1 MB unpacked each) at once: %d refused with 415, resident memory "
                "%ld KB -> %ld KB (%+ld KB)\n",
                bomb.size(), refused, before, after, after - before);
    std::fflush(stdout);
}

// The hello/leaderboard comparison, `gRounds` times side by side (hello, then leaderboards, in each
// round), with every stored player asking for their leaderboard (bodies in a shuffled order, each wrk
// thread from its own offset): a player's answer is reused only while nothing changed it, and each
// player is asked only a few dozen times a run, as polling game clients would.
void HelloVersusLeaderboard(const std::filesystem::path& dir, bool uploads) {
    HttpServerOptions hello;
    hello.threads = gServerThreads;
    hello.maxConnectionsPerAddress = 100000;
    hello.keepAliveMaxCount = 1000000;
    hello.handle = [](HttpRequest, HttpRespond respond) { respond({200, "hello"}); };
    HttpServer helloServer(hello);
    const int helloPort = helloServer.Listen("127.0.0.1", 0);

    int port = 0;
    auto server = StartServer(LoadSettings(), dir / "sqlite", port);
    Populate(*server);
    std::vector<std::string> rankings, uploadBodies;
    std::vector<int> order(kPlayers);
    for (int i = 0; i < kPlayers; ++i) order[i] = static_cast<int>((static_cast<long long>(i) * 7919) % kPlayers);
    for (const int player : order) rankings.push_back(RankingBody(player));
    for (int i = 0; i < kPlayers; ++i) uploadBodies.push_back(UploadBody(i, 1 + i % 7));
    const auto rankingScript = WriteScript(dir / "ranking.lua", rankings);
    const auto uploadScript = WriteScript(dir / "upload.lua", uploadBodies);
    const auto helloScript = WriteScript(dir / "hello.lua", {"requestType=1"});

    // A second bare endpoint answers a fixed body as long as a leaderboard answer: the gap between the
    // two hellos is what moving the answer's bytes costs, the gap to the leaderboard what the game
    // server itself adds.
    const std::size_t answerBytes = server->HandleWebServer(rankings.front()).body.size();
    HttpServerOptions sized = hello;
    sized.handle = [body = std::string(answerBytes, 'x')](HttpRequest, HttpRespond respond) { respond({200, body}); };
    HttpServer sizedServer(sized);
    const int sizedPort = sizedServer.Listen("127.0.0.1", 0);

    std::vector<double> ratios, sizedRatios, hellos, boards, cpuRatios;
    for (int round = 1; round <= gRounds; ++round) {
        Phase("hello", round);
        const WrkResult h = RunWrk(helloPort, "/", helloScript, gWrkThreads, gConnections);
        Phase("sized-hello", round);
        const WrkResult hs = RunWrk(sizedPort, "/", helloScript, gWrkThreads, gConnections);
        Phase("leaderboard", round);
        const WrkResult r = RunWrk(port, "/WebServer.aspx", rankingScript, gWrkThreads, gConnections);
        const double ratio = h.requestsPerSecond > 0 ? r.requestsPerSecond / h.requestsPerSecond : 0.0;
        const double sizedRatio = hs.requestsPerSecond > 0 ? r.requestsPerSecond / hs.requestsPerSecond : 0.0;
        std::printf("run %d:\n", round);
        Print("  bare hello endpoint (same HTTP layer, POST, fixed body)", h);
        std::printf("  bare endpoint, fixed body of a leaderboard answer's %zu bytes:\n", answerBytes);
        Print("    ", hs);
        Print("  signed leaderboard requests (20 000 players, each asks)", r);
        std::printf("  %-56s %10.2f (goal: >= 0.8); server CPU per request hello / leaderboard %.2f\n",
                    "leaderboard / hello", ratio, r.serverCpuMicros > 0 ? h.serverCpuMicros / r.serverCpuMicros : 0.0);
        std::printf("  %-56s %10.2f; server CPU per request %.2f\n", "leaderboard / hello of the same size", sizedRatio,
                    r.serverCpuMicros > 0 ? hs.serverCpuMicros / r.serverCpuMicros : 0.0);
        std::fflush(stdout);
        ratios.push_back(ratio);
        sizedRatios.push_back(sizedRatio);
        cpuRatios.push_back(r.serverCpuMicros > 0 ? h.serverCpuMicros / r.serverCpuMicros : 0.0);
        hellos.push_back(h.requestsPerSecond);
        boards.push_back(r.requestsPerSecond);
    }
    auto minMedian = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::pair(v.front(), v[v.size() / 2]);
    };
    const auto [hMin, hMed] = minMedian(hellos);
    const auto [bMin, bMed] = minMedian(boards);
    const auto [rMin, rMed] = minMedian(ratios);
    const auto [cMin, cMed] = minMedian(cpuRatios);
    const auto [sMin, sMed] = minMedian(sizedRatios);
    std::printf("%d runs: hello min %.0f median %.0f req/s; leaderboard min %.0f median %.0f req/s; "
                "ratio min %.2f median %.2f; CPU-per-request ratio min %.2f median %.2f; "
                "ratio to the same-size hello min %.2f median %.2f\n",
                gRounds, hMin, hMed, bMin, bMed, rMin, rMed, cMin, cMed, sMin, sMed);
    if (uploads) {
        Phase("upload", 1);
        Print("signed uploads, SQLite group commit (goal: >= 50 000/s)",
              RunWrk(port, "/WebServer.aspx", uploadScript, gWrkThreads, gConnections));
    }
}

void Postgres(const std::filesystem::path& dir) {
    const std::string script = std::string(FK_SOURCE_DIR) + "/tests/support/pg-cluster.sh";
    // Its own folder right under /tmp: the cluster's owner (under root, the "postgres" user) must reach it.
    char pattern[] = "/tmp/fk-pg-XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string cluster = pattern;
    FILE* pipe = popen(("FK_PG_FSYNC=on '" + script + "' start '" + cluster + "' 2>&1").c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    if (status != 0) {
        std::printf("PostgreSQL: not measured (%s)\n", text.c_str());
        return;
    }
    const std::string address = "postgresql://fk@127.0.0.1:" + std::to_string(std::atoi(text.c_str())) + "/postgres";
    {
        ServerSettings settings = LoadSettings();
        settings.database = address;
        int portA = 0, portB = 0;
        auto a = StartServer(settings, dir / "a", portA);
        Populate(*a);
        std::vector<std::string> rankings, uploads;
        for (int i = 0; i < 2000; ++i) rankings.push_back(RankingBody((i * 37) % kPlayers));
        for (int i = 0; i < kPlayers; ++i) uploads.push_back(UploadBody(i, 1 + i % 7));
        const auto rankingScript = WriteScript(dir / "pg-ranking.lua", rankings);
        const auto uploadScript = WriteScript(dir / "pg-upload.lua", uploads);

        Print("PostgreSQL (fsync on), one instance: uploads", RunWrk(portA, "/WebServer.aspx", uploadScript, 4, gConnections));
        Print("PostgreSQL, one instance: leaderboards", RunWrk(portA, "/WebServer.aspx", rankingScript, 4, gConnections));

        auto b = StartServer(settings, dir / "b", portB);
        for (const auto* kind : {"uploads", "leaderboards"}) {
            const auto& s = std::string(kind) == "uploads" ? uploadScript : rankingScript;
            WrkResult ra, rb;
            std::thread t([&] { ra = RunWrk(portA, "/WebServer.aspx", s, 2, gConnections / 2); });
            rb = RunWrk(portB, "/WebServer.aspx", s, 2, gConnections / 2);
            t.join();
            WrkResult sum;
            sum.requestsPerSecond = ra.requestsPerSecond + rb.requestsPerSecond;
            sum.p50 = ra.p50 + "/" + rb.p50;
            sum.p99 = ra.p99 + "/" + rb.p99;
            sum.errors = ra.errors + rb.errors;
            Print((std::string("PostgreSQL, two instances (sum): ") + kind).c_str(), sum);
        }
    }
    std::system(("'" + script + "' stop '" + cluster + "'").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bool postgres = true;
    bool only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) gSeconds = std::clamp(std::atoi(argv[++i]), 1, 60);
        else if (arg == "--connections" && i + 1 < argc) gConnections = std::clamp(std::atoi(argv[++i]), 2, 4096);
        else if (arg == "--rounds" && i + 1 < argc) gRounds = std::clamp(std::atoi(argv[++i]), 1, 20);
        else if (arg == "--server-threads" && i + 1 < argc) gServerThreads = std::clamp(std::atoi(argv[++i]), 1, 64);
        else if (arg == "--wrk-threads" && i + 1 < argc) gWrkThreads = std::clamp(std::atoi(argv[++i]), 1, 16);
        else if (arg == "--no-postgres") postgres = false;
        else if (arg == "--leaderboard-only") only = true;
        else {
            std::fprintf(stderr, "usage: fk_bench_server_load [--seconds N] [--connections N] [--rounds N] [--wrk-threads N] [--server-threads N]\n"
                         "                            [--no-postgres] [--leaderboard-only]\n");
            return 2;
        }
    }
    // The slow-client run holds about 2 200 descriptors (both ends of 1 100 connections).
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    setrlimit(RLIMIT_NOFILE, &files);
    signal(SIGPIPE, SIG_IGN);

    fktest::TempDir dir("fk-server-load-");
    const bool haveWrk = std::system("wrk --version > /dev/null 2>&1") == 0 || std::system("command -v wrk > /dev/null") == 0;
    std::printf("loopback, %d s per run, %d connections, wrk %d threads, server: %d event-loop threads; %u "
                "hardware threads\n",
                gSeconds, gConnections, gWrkThreads, gServerThreads, std::thread::hardware_concurrency());
    if (haveWrk) HelloVersusLeaderboard(dir.Path(), !only);
    else std::printf("wrk not installed: throughput runs skipped\n");
    if (only) return 0;
    SlowClientsLatency(dir.Path() / "slow");
    BombMemory(dir.Path() / "bomb");
    if (postgres && haveWrk) Postgres(dir.Path());
    return 0;
}
