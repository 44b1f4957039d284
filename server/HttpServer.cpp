// The only translation unit that includes Boost.Beast (see HttpServer.h).
#include "server/HttpServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kListenBacklog = 1024;
// After a refusal the server stops sending and reads (and drops) what the client still sends for a
// moment, so the client sees the answer instead of a reset; bounded in time and bytes.
constexpr auto kLingerTime = std::chrono::milliseconds(1000);
constexpr auto kLingerTimeWhileStopping = std::chrono::milliseconds(200);
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr std::size_t kMaxForwardedAddress = 64;
// How long Stop waits for the requests being answered.
constexpr auto kStopWaitLimit = std::chrono::seconds(30);

// Printable form of a text for a log line: control characters become "?", and it is cut short.
std::string ForLog(std::string_view text, std::size_t max = 200) {
    std::string out;
    for (const char c : text.substr(0, max)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    if (text.size() > max) out += "...";
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request target: up to "?" or "#", %-escapes decoded (a broken escape stays as it is).
std::string TargetPath(std::string_view target) {
    target = target.substr(0, std::min(target.find('?'), target.find('#')));
    std::string out;
    out.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size()) {
            const int hi = HexValue(target[i + 1]), lo = HexValue(target[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(target[i]);
    }
    return out;
}

std::string AddressText(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// A fixed answer written straight to a fresh socket that gets no session.
std::string PlainAnswer(int status, std::string_view reason, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A buffer sequence over buffers the session keeps (copying it copies two pointers, not the buffers).
struct BufferRange {
    using value_type = asio::const_buffer;
    using const_iterator = const asio::const_buffer*;
    const asio::const_buffer* first = nullptr;
    const asio::const_buffer* last = nullptr;
    const_iterator begin() const { return first; }
    const_iterator end() const { return last; }
};

// The status line and header of an answer of `size` body bytes, byte for byte as Beast writes them
// for the fields Session::Prepare sets and prepare_payload adds: Content-Type, then Connection when
// it differs from the version's default, then Content-Length.
void AppendHead(std::string& out, unsigned version, int status, std::string_view contentType, bool keep,
                std::size_t size) {
    const unsigned code = static_cast<unsigned>(status);
    const char line[] = {'H', 'T', 'T', 'P', '/', static_cast<char>('0' + version / 10), '.',
                         static_cast<char>('0' + version % 10), ' ', static_cast<char>('0' + code / 100),
                         static_cast<char>('0' + code / 10 % 10), static_cast<char>('0' + code % 10), ' '};
    out.append(line, sizeof line);
    const auto reason = http::obsolete_reason(static_cast<http::status>(code));
    out.append(reason.data(), reason.size());
    out += "\r\nContent-Type: ";
    out += contentType;
    if (version >= 11 && !keep) out += "\r\nConnection: close";
    if (version < 11 && keep) out += "\r\nConnection: keep-alive";
    out += "\r\nContent-Length: ";
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, size);
    out.append(digits, end);
    out += "\r\n\r\n";
}

class Session;

// One event loop and its thread. The session set is touched from the loop and from destructors.
struct Worker {
    std::mutex mutex;
    std::unordered_set<Session*> sessions;
    asio::io_context context{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
};

// What the acceptor and the sessions share.
struct ServerCore {
    explicit ServerCore(HttpServerOptions o) : options(std::move(o)) {
        if (!options.log) options.log = [](const std::string&) {};
        options.threads = std::max(1, options.threads);
    }

    void Closed(const std::string& peer, bool proxy) {
        std::lock_guard lock(countMutex);
        --total;
        if (!proxy) {
            const auto it = perAddress.find(peer);
            if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        }
        if (total == 0) allClosed.notify_all();
    }

    bool Trusted(const std::string& peer) const {
        return std::find(options.trustedProxies.begin(), options.trustedProxies.end(), peer) !=
               options.trustedProxies.end();
    }

    void Accept();
    void OnAccept(beast::error_code ec, tcp::socket socket, Worker& worker);

    HttpServerOptions options;
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t nextWorker = 0;
    asio::io_context acceptContext{1};
    tcp::acceptor acceptor{acceptContext};
    asio::steady_timer acceptRetry{acceptContext};
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
    bool running = false;

    mutable std::mutex countMutex;
    std::condition_variable allClosed;
    std::size_t total = 0;
    std::unordered_map<std::string, int> perAddress;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Worker& worker, ServerCore& server, std::string peer, bool proxy)
        : stream_(std::move(socket)),
          worker_(worker),
          server_(server),
          peer_(std::move(peer)),
          proxy_(proxy),
          buffer_(server.options.maxHeaderBytes + server.options.maxBodyBytes + 16 * 1024) {}

    ~Session() {
        {
            std::lock_guard lock(worker_.mutex);
            worker_.sessions.erase(this);
        }
        server_.Closed(peer_, proxy_);
    }

    // On the worker's loop. With a refusal the connection is answered at once and closed.
    void Start(std::optional<HttpAnswer> refusal) {
        {
            std::lock_guard lock(worker_.mutex);
            worker_.sessions.insert(this);
        }
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        if (refusal) {
            address_ = peer_;  // refused before any request: logged as a connection
            Answer(std::move(*refusal), true);
            return;
        }
        deadline_ = Clock::now() + server_.options.requestTimeout;
        ReadHeader();
    }

    // On the worker's loop, when the server stops: a connection waiting for or reading a request is
    // closed; one being answered finishes its answer first.
    void StopServing() {
        if (state_ == State::Reading || state_ == State::Idle) Close();
    }

private:
    enum class State { Idle, Reading, Handling, Writing, Closing };

    void WaitForNextRequest() {
        if (server_.stopping) return Close();
        if (buffer_.size() > 0) {  // the next request has begun already
            deadline_ = Clock::now() + server_.options.requestTimeout;
            return ReadHeader();
        }
        state_ = State::Idle;
        stream_.expires_after(server_.options.keepAliveTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec) return self->Close();
            self->deadline_ = Clock::now() + self->server_.options.requestTimeout;
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        state_ = State::Reading;
        method_.clear();  // a refusal before the request line is read is logged as a connection's
        path_.clear();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.options.maxHeaderBytes));
        // The body limit is set once the header has passed its checks (a refusal for compression
        // comes first), before any body byte is read.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_at(deadline_);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnHeader(ec);
        });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return Refuse(431, "request header too large", true);
        if (ec) return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
                               ec == asio::error::operation_aborted || ec == asio::error::connection_reset
                           ? Close()
                           : Refuse(400, "bad request", true);
        auto& request = parser_->get();
        method_ = std::string(request.method_string());
        path_ = TargetPath(std::string_view(request.target().data(), request.target().size()));
        address_ = peer_;
        if (proxy_) {
            const auto forwarded = request.find("X-Real-IP");
            if (forwarded != request.end() && !forwarded->value().empty() &&
                forwarded->value().size() <= kMaxForwardedAddress)
                address_ = std::string(forwarded->value());
        }
        if (std::distance(request.begin(), request.end()) > server_.options.maxHeaderFields)
            return Refuse(431, "request header too large", true);
        if (request.find(http::field::content_encoding) != request.end())
            return Refuse(415, "compressed bodies are not accepted", true);
        const auto length = parser_->content_length();
        if (length && *length > server_.options.maxBodyBytes) return Refuse(413, "request too large", true);
        const bool hasBody = (length && *length > 0) || parser_->chunked();
        if (server_.options.admit && !server_.options.admit(address_))
            return Refuse(429, "too many requests", hasBody);
        parser_->body_limit(server_.options.maxBodyBytes);
        if (parser_->is_done()) return OnBody({});
        // A client that waits for leave to send its body (curl does so for larger bodies) gets it now.
        const auto expect = request.find(http::field::expect);
        if (expect != request.end() && beast::iequals(expect->value(), "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                                     [self = shared_from_this()](beast::error_code e, std::size_t) {
                                         if (e) return self->Close();
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code e, std::size_t) {
            self->OnBody(e);
        });
    }

    void OnBody(beast::error_code ec) {
        if (ec == http::error::body_limit) return Refuse(413, "request too large", true);
        if (ec) return ec == beast::error::timeout || ec == asio::error::eof || ec == http::error::partial_message ||
                               ec == asio::error::operation_aborted || ec == asio::error::connection_reset
                           ? Close()
                           : Refuse(400, "bad request", true);
        stream_.expires_never();
        state_ = State::Handling;
        auto& request = parser_->get();
        keepAlive_ = request.keep_alive();
        version_ = request.version();
        HttpRequest call{method_, path_, std::move(request.body()), address_};
        parser_.reset();
        auto respond = [self = shared_from_this()](HttpAnswer answer) {
            asio::post(self->stream_.get_executor(), [self, answer = std::move(answer)]() mutable {
                self->Answer(std::move(answer), false);
            });
        };
        try {
            server_.options.handle(std::move(call), std::move(respond));
        } catch (const std::exception& e) {
            server_.options.log(std::string("request failed: ") + ForLog(e.what()));
            Answer({500, "server error"}, false);
        } catch (...) {
            server_.options.log("request failed");
            Answer({500, "server error"}, false);
        }
    }

    void Refuse(int status, const char* reason, bool close) { Answer({status, reason}, close); }

    void Answer(HttpAnswer answer, bool close) {
        if (state_ == State::Writing || state_ == State::Closing) return;  // answered already
        if (answer.status >= 400)
            server_.options.log("refused " + std::to_string(answer.status) + " " +
                                (method_.empty() ? std::string("connection") : ForLog(method_) + " " + ForLog(path_)) +
                                " from " + ForLog(address_) + ": " + ForLog(answer.body));
        ++served_;
        const bool keep = !close && keepAlive_ && !server_.stopping &&
                          served_ < static_cast<std::size_t>(server_.options.keepAliveMaxCount);
        parser_.reset();
        state_ = State::Writing;
        stream_.expires_after(server_.options.requestTimeout);
        if (!answer.pieces.empty() && method_ != "HEAD") return SendPieces(std::move(answer), keep);
        response_ = {};
        Prepare(response_, answer, keep);
        if (method_ == "HEAD") {  // the length of the answer a GET would get, without the body
            std::size_t size = answer.body.size();
            if (!answer.pieces.empty()) {
                size = 0;
                for (const auto piece : answer.pieces) size += piece.size();
            }
            response_.content_length(size);
        } else {
            response_.body() = std::move(answer.body);
            response_.prepare_payload();
        }
        Send(response_, keep);
    }

    // An answer in pieces goes out as one gathered write: its header (made here, see AppendHead) and
    // the pieces themselves, without copying them.
    void SendPieces(HttpAnswer answer, bool keep) {
        std::size_t size = 0;
        for (const auto piece : answer.pieces) size += piece.size();
        head_.clear();
        AppendHead(head_, version_, answer.status, answer.contentType, keep, size);
        gather_.clear();
        gather_.reserve(answer.pieces.size() + 1);
        gather_.emplace_back(head_.data(), head_.size());
        for (const auto piece : answer.pieces)
            if (!piece.empty()) gather_.emplace_back(piece.data(), piece.size());
        hold_ = std::move(answer.hold);
        const BufferRange buffers{gather_.data(), gather_.data() + gather_.size()};
        asio::async_write(stream_, buffers, [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
            // The answer is out: the shared pieces are not kept while the connection idles.
            self->hold_.reset();
            self->gather_.clear();
            if (ec) return self->Close();
            if (keep) return self->WaitForNextRequest();
            self->Linger();
        });
    }

    template <class Response>
    void Prepare(Response& response, const HttpAnswer& answer, bool keep) const {
        response.version(version_);
        response.result(static_cast<unsigned>(answer.status));
        response.set(http::field::content_type, answer.contentType);
        response.keep_alive(keep);
    }

    template <class Response>
    void Send(Response& response, bool keep) {
        http::async_write(stream_, response, [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
            // The answer is out: what it held (a body, shared pieces) is not kept while the connection idles.
            self->response_ = {};
            if (ec) return self->Close();
            if (keep) return self->WaitForNextRequest();
            self->Linger();
        });
    }

    // Stops sending, then drops whatever the client still sends until it closes or the linger time is
    // up, so an answer given before the request was read reaches the client instead of a reset.
    void Linger() {
        state_ = State::Closing;
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return Close();
        stream_.expires_after(server_.stopping ? kLingerTimeWhileStopping : kLingerTime);
        DropInput();
    }
    void DropInput() {
        stream_.async_read_some(asio::buffer(drop_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->dropped_ += n;
            if (ec || self->dropped_ > kLingerBytes) return self->Close();
            self->DropInput();
        });
    }

    void Close() {
        state_ = State::Closing;
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    beast::tcp_stream stream_;
    Worker& worker_;
    ServerCore& server_;
    const std::string peer_;
    const bool proxy_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    std::string head_;
    std::vector<asio::const_buffer> gather_;
    std::shared_ptr<const void> hold_;
    State state_ = State::Reading;
    Clock::time_point deadline_{};
    std::string method_, path_, address_;
    bool keepAlive_ = true;
    unsigned version_ = 11;
    std::size_t served_ = 0;
    std::size_t dropped_ = 0;
    std::array<char, 4096> drop_{};
};

void ServerCore::Accept() {
    Worker& worker = *workers[nextWorker++ % workers.size()];
    acceptor.async_accept(worker.context, [this, &worker](beast::error_code ec, tcp::socket socket) {
        OnAccept(ec, std::move(socket), worker);
    });
}

void ServerCore::OnAccept(beast::error_code ec, tcp::socket socket, Worker& worker) {
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
        // Out of file descriptors or similar: try again shortly instead of spinning.
        options.log("accept failed: " + ec.message());
        acceptRetry.expires_after(std::chrono::milliseconds(50));
        acceptRetry.async_wait([this](beast::error_code e) {
            if (!e && !stopping) Accept();
        });
        return;
    }
    beast::error_code endpointError;
    const auto remote = socket.remote_endpoint(endpointError);
    if (endpointError) return Accept();
    std::string peer = AddressText(remote.address());
    const bool proxy = Trusted(peer);

    bool full = false;
    {
        std::lock_guard lock(countMutex);
        if (total >= static_cast<std::size_t>(options.maxConnections)) full = true;
        else if (!proxy) {
            const auto it = perAddress.find(peer);
            full = it != perAddress.end() && it->second >= options.maxConnectionsPerAddress;
        }
        if (!full) {
            ++total;
            if (!proxy) ++perAddress[peer];
        }
    }
    if (full) {
        // No session for it: the answer goes out in one non-blocking write and the socket is closed.
        static const std::string answer = PlainAnswer(503, "Service Unavailable", "too many connections");
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(asio::buffer(answer), ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        options.log("refused 503 connection from " + peer + ": too many connections");
        return Accept();
    }
    std::optional<HttpAnswer> refusal;
    if (!proxy && options.mayConnect && !options.mayConnect(peer)) refusal = HttpAnswer{429, "too many requests"};
    asio::post(worker.context, [this, &worker, socket = std::move(socket), peer = std::move(peer), proxy,
                                refusal = std::move(refusal)]() mutable {
        std::make_shared<Session>(std::move(socket), worker, *this, std::move(peer), proxy)->Start(std::move(refusal));
    });
    Accept();
}

}  // namespace

struct HttpServer::Impl : ServerCore {
    using ServerCore::ServerCore;
};

HttpServer::HttpServer(HttpServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Listen(const std::string& host, int port) {
    Impl& s = *impl_;
    if (s.running) throw std::runtime_error("the server is already running");
    const std::string where = host + ":" + std::to_string(port);
    tcp::endpoint endpoint;
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(s.acceptContext);
        const auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) throw std::runtime_error("cannot listen on " + where + ": unknown address");
        endpoint = *found.begin();
    }
    s.acceptor.open(endpoint.protocol(), ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    // Lets a restarted server bind while old connections linger in TIME_WAIT; unlike SO_REUSEPORT it
    // never lets two listening sockets share the port.
    s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    s.acceptor.bind(endpoint, ec);
    if (ec == asio::error::address_in_use)
        throw std::runtime_error("cannot listen on " + where +
                                 ": the address is already in use (is another server running there?)");
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    s.acceptor.listen(kListenBacklog, ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    const int bound = s.acceptor.local_endpoint().port();

    s.stopping = false;
    s.acceptContext.restart();
    s.workers.clear();
    for (int i = 0; i < s.options.threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->work.emplace(worker->context.get_executor());
        Worker* w = worker.get();
        worker->thread = std::thread([w, &s] {
            // A handler that throws must not end the loop (and with it every connection on it).
            while (true) {
                try {
                    w->context.run();
                    return;
                } catch (const std::exception& e) {
                    s.options.log(std::string("event loop: ") + ForLog(e.what()));
                } catch (...) {
                    s.options.log("event loop: unknown failure");
                }
            }
        });
        s.workers.push_back(std::move(worker));
    }
    s.Accept();
    s.acceptThread = std::thread([&s] { s.acceptContext.run(); });
    s.running = true;
    return bound;
}

void HttpServer::Stop() {
    if (!impl_ || !impl_->running) return;
    Impl& s = *impl_;
    s.stopping = true;
    asio::post(s.acceptContext, [&s] {
        beast::error_code ignored;
        s.acceptor.close(ignored);
        s.acceptRetry.cancel();
    });
    s.acceptThread.join();
    for (auto& worker : s.workers) {
        asio::post(worker->context, [w = worker.get()] {
            std::vector<std::shared_ptr<Session>> open;
            {
                std::lock_guard lock(w->mutex);
                for (Session* session : w->sessions)
                    if (auto alive = session->weak_from_this().lock()) open.push_back(std::move(alive));
            }
            for (auto& session : open) session->StopServing();
        });
    }
    // Every connection still open is being answered (or lingers briefly after its answer): its
    // handler answers in the end, and the write has a deadline.
    bool closed = false;
    {
        std::unique_lock lock(s.countMutex);
        closed = s.allClosed.wait_for(lock, kStopWaitLimit, [&s] { return s.total == 0; });
    }
    for (auto& worker : s.workers) {
        worker->work.reset();
        worker->context.stop();
        worker->thread.join();
    }
    if (closed) {
        s.workers.clear();
    } else {
        // A handler never answered: its connection may still be reached through the answer it holds,
        // so the loops are left in place (and leaked) rather than destroyed under it.
        s.options.log("stopped with " + std::to_string(s.total) + " requests unanswered");
        for (auto& worker : s.workers) static_cast<void>(worker.release());
        s.workers.clear();
    }
    s.running = false;
}

std::size_t HttpServer::OpenConnections() const {
    std::lock_guard lock(impl_->countMutex);
    return impl_->total;
}
