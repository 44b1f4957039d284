#pragma once
// Non-blocking HTTP client for the main thread. Requests run inside libcurl's multi interface;
// Poll(), called once per frame, advances them and delivers every finished request to its
// callback on the calling thread. No threads of our own, no locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpResult {
  long status = 0;            // HTTP status code; 0 when no answer arrived
  std::string body;           // the answer's body (bytes as received)
  std::string error;          // transport error text (curl's); empty when the answer arrived
  bool timedOut = false;      // the connect or total time-out ran out
  bool aborted = false;       // ended by Abort()

  // An answer arrived and its status is 2xx.
  bool Succeeded() const { return error.empty() && status >= 200 && status < 300; }
  // Why it did not succeed: the transport error, or "HTTP <status>"; empty on success.
  std::string ErrorText() const;
};

class HttpClient {
public:
  using RequestId = std::uint64_t;  // 0 is never a request
  using Callback = std::function<void(const HttpResult&)>;
  using Form = std::vector<std::pair<std::string, std::string>>;

  struct Timeouts {
    int connectMs = 10000;
    int totalMs = 10000;
    // One limit for the whole request, connecting included ("a 10-second time-out").
    static Timeouts Total(int milliseconds) { return {milliseconds, milliseconds}; }
  };

  HttpClient();
  // Drops every request still running; their callbacks are not called.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  RequestId Get(const std::string& url, Timeouts timeouts, Callback callback);
  // POST of an application/x-www-form-urlencoded form built from the pairs in order.
  RequestId PostForm(const std::string& url, const Form& form, Timeouts timeouts, Callback callback);

  // Ends a running request; its callback runs at the next Poll() with aborted set and the
  // error "Request aborted". Returns false for an unknown or already finished request.
  bool Abort(RequestId id);
  void AbortAll();

  // Advances transfers and runs the callbacks of finished requests. Callbacks may start and
  // abort requests; new requests are advanced from the next Poll() on.
  void Poll();
  // Blocks up to timeoutMs until a transfer has something to do (tests and tools that have
  // no frame loop); returns at once when nothing runs.
  void Wait(int timeoutMs);

  std::size_t Running() const;
  bool IsRunning(RequestId id) const;

  // Answers larger than this end with an error (default 16 MiB).
  void SetMaxBodyBytes(std::size_t bytes);
  void SetUserAgent(const std::string& userAgent);

  // "k1=v1&k2=v2" with every key and value percent-encoded (UTF-8 bytes).
  static std::string EncodeForm(const Form& form);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
