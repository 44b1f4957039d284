// frostknight-server --listen HOST:PORT --data-dir DIR [--db postgresql://...]
//
// Serves the game until SIGINT or SIGTERM. Its settings live in DIR/server-settings.json, written
// with the defaults on first start. Exits with 1 and a message when it cannot start (a busy port,
// an unreachable database, bad settings).
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "server/GameServer.h"
#include "server/ServerSettings.h"

namespace {

// Returns 2 so that main can tell a wrong command line from a failed start, which gives 1.
int Usage(const char* message) {
    if (message) std::cerr << "frostknight-server: " << message << '\n';
    std::cerr << "usage: frostknight-server [--listen HOST:PORT] [--data-dir DIR] [--db postgresql://...]\n"
                 "  --listen    address to serve on (default 127.0.0.1:18080)\n"
                 "  --data-dir  folder of the settings, the server configuration and the SQLite player database\n"
                 "              (default ./frostknight-server-data)\n"
                 "  --db        keep the players in PostgreSQL at this address instead (several servers may\n"
                 "              share it); overrides the settings' \"database\"\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:18080";
    std::string dataDir = "frostknight-server-data";
    std::string database;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The comma drops the 2 from Usage: asking for help is a success and exits with 0.
        if (arg == "--help" || arg == "-h") return Usage(nullptr), 0;
        if ((arg == "--listen" || arg == "--data-dir" || arg == "--db") && i + 1 < argc) {
            (arg == "--listen" ? listen : arg == "--db" ? database : dataDir) = argv[++i];
        } else {
            return Usage(("unknown argument: " + arg).c_str());
        }
    }
    // The last colon is the one before the port, as an IPv6 host has colons of its own:
    // "[::1]:18080" gives the host "[::1]", whose brackets are taken off below, and the port
    // 18080.
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) return Usage("--listen needs HOST:PORT");
    std::string host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    const std::string portText = listen.substr(colon + 1);
    // The number must use up the whole text, so "80x" is refused although 80 could be read from
    // it. Empty text fails with an error code, and "-1" parses but falls to the range check.
    const auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc{} || ptr != portText.data() + portText.size() || port < 1 || port > 65535)
        return Usage("the port must be a number from 1 to 65535");

    // Signals go to the main thread only, which waits for them below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // server is built. A signal that arrives during the start stays pending until sigwait takes
    // it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise end the process; now the write
    // fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);

    try {
        GameServerOptions options;
        options.settings = LoadOrCreateServerSettings(dataDir);
        if (!database.empty()) {
            if (database.rfind("postgresql://", 0) != 0 && database.rfind("postgres://", 0) != 0)
                return Usage("--db needs a postgresql:// address");
            options.settings.database = database;
        }
        options.dataDir = dataDir;
        GameServer server(std::move(options));
        server.Start(host, port);
        int received = 0;
        // The main thread sleeps here while the server runs; stopping happens in ordinary code
        // after it, not inside a signal handler.
        sigwait(&signals, &received);
        std::cerr << "frostknight-server: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping\n";
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "frostknight-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
