// The game server's HTTP/1.1 layer: event-driven, one event loop per thread, every connection bounded.
//
// One thread accepts on the listening socket and hands each new connection to the next event loop in
// turn; a connection then lives on that loop alone and holds no thread while it waits. Bounds:
//   - the whole request (request line, header and body) must arrive within `requestTimeout`, however
//     slowly its bytes trickle in; a kept-alive connection may stay idle `keepAliveTimeout` between
//     requests; either way it is closed when the time is up;
//   - the header is at most `maxHeaderBytes` and `maxHeaderFields` fields (else 431), the body at
//     most `maxBodyBytes` (else 413, answered from the header before any body byte is read);
//   - a body with any Content-Encoding is refused (415) before it is read: bodies are never unpacked;
//   - at most `maxConnections` open connections and `maxConnectionsPerAddress` from one address (503);
//   - the rate limit is asked when a connection is accepted (`mayConnect`: an address without
//     allowance gets 429 at once, before sending anything) and again for each request as soon as its
//     header is read (`admit`), before its body.
// The listening socket never shares its port (no SO_REUSEPORT): a busy port makes Listen throw.
// Stop closes idle and half-read connections at once and lets requests being answered finish.
//
// Boost.Beast lives in HttpServer.cpp only (it is costly to compile); this header is plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct HttpRequest {
    std::string method;
    std::string path;     // the request target without its query, %-escapes decoded
    std::string body;
    std::string address;  // the client's address (from X-Real-IP when the peer is a trusted proxy)
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    // When `pieces` is not empty, the body is these pieces one after the other instead of `body`,
    // sent without copying them; `hold` keeps them alive until they are sent.
    std::shared_ptr<const void> hold;
    std::vector<std::string_view> pieces;
};

// Sends the answer of one request; call it exactly once, from any thread.
using HttpRespond = std::function<void(HttpAnswer)>;

struct HttpServerOptions {
    int threads = 4;
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    int maxHeaderFields = 64;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 64;
    int keepAliveMaxCount = 1000;
    std::chrono::milliseconds keepAliveTimeout{5000};
    std::chrono::milliseconds requestTimeout{5000};
    // Peers whose X-Real-IP header is taken as the client's address; their own connections are not
    // counted per address nor rate-limited when they connect.
    std::vector<std::string> trustedProxies;
    // The rate limit: whether an address may open a connection (looks, takes nothing), and whether it
    // may send one more request (takes one). Unset: no limit.
    std::function<bool(const std::string& address)> mayConnect;
    std::function<bool(const std::string& address)> admit;
    // Answers a request (on an event-loop thread; it may respond later from another thread). An
    // exception becomes a 500.
    std::function<void(HttpRequest, HttpRespond)> handle;
    // One line per refusal ("refused <status> ...") and per trouble; never the request body.
    std::function<void(const std::string&)> log;
};

class HttpServer {
public:
    explicit HttpServer(HttpServerOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (port 0: a free port), starts the threads and returns the bound port. Throws
    // std::runtime_error when the address cannot be bound ("... already in use" for a busy port).
    int Listen(const std::string& host, int port);
    // Stops accepting, closes idle and half-read connections, waits for the requests being answered
    // and their answers, then ends the threads. Also done by the destructor.
    void Stop();

    // Connections open right now.
    std::size_t OpenConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
