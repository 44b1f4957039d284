/*
 * Runs the HTTP client against a real server on the loopback address, which answers from its own
 * thread. A request is started with Get or PostForm, but its callback runs only when the test
 * calls Poll, so tests keep the result in a local and poll until it arrives. The "/slow" route
 * waits on a condition variable, which keeps a request in progress for the time-out, abort and
 * shutdown tests.
 */
#include "platform/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using platform::HttpClient;
using platform::HttpResult;

// A loopback server on a free port. "/slow" holds its answer until the test releases it.
class LoopbackServer {
public:
  LoopbackServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("你好，指挥官", "text/plain; charset=utf-8");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      // Echoes the decoded fields in a fixed order and then the content type, so one string
      // comparison checks the whole form.
      for (const char* name : {"requestType", "data", "check"}) {
        out += std::string(name) + "=" + req.get_param_value(name) + "\n";
      }
      out += "type=" + req.get_header_value("Content-Type");
      res.set_content(out, "text/plain; charset=utf-8");
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The predicate covers a release that came before the wait as well as a spurious wake-up.
      // The time limit lets the handler end even if no release comes.
      released_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'b'), "text/plain");
    });
    // Binding happens before the thread starts, so port_ is already set when Url() is called and
    // the two threads do not race for it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the accept loop runs would be lost and join() would hang.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    // Must come before stop and join: a handler still waiting in "/slow" would otherwise hold up
    // the join until its 20 seconds are over.
    Release();
    server_.stop();
    thread_.join();
  }
  void Release() {
    {
      // The flag changes under the mutex, or the change could fall between a handler's check and
      // its going to sleep, and the wake-up would be missed.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

class HttpClientTest : public ::testing::Test {
protected:
  // Drives the client the way the frame loop does, until done or a generous bound of rounds.
  void PollUntil(const std::function<bool()>& done) {
    // The bound turns a request that never finishes into a failed test instead of an endless loop.
    for (int round = 0; round < 2000 && !done(); ++round) {
      client.Wait(20);
      client.Poll();
    }
    ASSERT_TRUE(done()) << "request did not finish";
  }

  // Declared before the client, so it is destroyed after it: the client drops its running requests
  // while the server is still there.
  LoopbackServer server;
  HttpClient client;
  HttpClient::Timeouts timeouts{5000, 10000};
};

TEST_F(HttpClientTest, GetDeliversStatusAndBodyOnPoll) {
  std::optional<HttpResult> result;
  const auto id = client.Get(server.Url("/hello"), timeouts, [&](const HttpResult& r) { result = r; });
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(client.IsRunning(id));
  EXPECT_FALSE(result.has_value()) << "callbacks only run inside Poll()";
  PollUntil([&] { return result.has_value(); });
  EXPECT_TRUE(result->Succeeded()) << result->ErrorText();
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "你好，指挥官");
  EXPECT_EQ(client.Running(), 0u);
}

TEST_F(HttpClientTest, PostFormRoundTripsChineseTextInOrder) {
  const HttpClient::Form form = {
      {"requestType", "1"},
      {"data", "{\"nickname\":\"霜原 白骑士&=+%\"}"},
      {"check", "ABCDEF"},
  };
  // A space becomes %20, the Chinese character its three UTF-8 bytes, and "&" becomes %26 so that
  // it cannot pass for a field separator. An empty value keeps its "c=".
  EXPECT_EQ(HttpClient::EncodeForm({{"a b", "甲&"}, {"c", ""}}), "a%20b=%E7%94%B2%26&c=");
  std::optional<HttpResult> result;
  client.PostForm(server.Url("/echo"), form, timeouts, [&](const HttpResult& r) { result = r; });
  PollUntil([&] { return result.has_value(); });
  ASSERT_TRUE(result->Succeeded()) << result->ErrorText();
  // The characters & = + % have a meaning of their own in a form body. Unescaped, "&" would cut
  // the data field short and "+" would come back as a space.
  EXPECT_EQ(result->body,
            "requestType=1\ndata={\"nickname\":\"霜原 白骑士&=+%\"}\ncheck=ABCDEF\n"
            "type=application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, TimeOutEndsTheRequestWithCurlsError) {
  std::optional<HttpResult> result;
  // The second limit of 150 runs out long before "/slow" answers by itself, so the request can end
  // only by timing out.
  client.Get(server.Url("/slow"), {5000, 150}, [&](const HttpResult& r) { result = r; });
  PollUntil([&] { return result.has_value(); });
  EXPECT_TRUE(result->timedOut);
  EXPECT_FALSE(result->Succeeded());
  EXPECT_FALSE(result->aborted);
  EXPECT_NE(result->error.find("timed out"), std::string::npos) << result->error;
  EXPECT_TRUE(result->body.empty());
}

TEST_F(HttpClientTest, RefusedConnectionReportsAnError) {
  // A socket bound but not listening refuses every connection.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the zeroed address is 0, so the system picks a free one; getsockname then tells
  // which.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  std::optional<HttpResult> result;
  client.Get(url, timeouts, [&](const HttpResult& r) { result = r; });
  PollUntil([&] { return result.has_value(); });
  // The socket stays open until the request is over, so no other program can take the port and
  // accept the connection.
  close(fd);
  EXPECT_FALSE(result->Succeeded());
  EXPECT_FALSE(result->timedOut);
  // Status 0 means that no HTTP answer came; ErrorText then falls back on the transport error.
  EXPECT_EQ(result->status, 0);
  EXPECT_FALSE(result->error.empty());
  EXPECT_EQ(result->ErrorText(), result->error);
}

TEST_F(HttpClientTest, AbortDeliversAnAbortedResultOnce) {
  int calls = 0;
  HttpResult last;
  const auto id = client.Get(server.Url("/slow"), timeouts, [&](const HttpResult& r) {
    ++calls;
    last = r;
  });
  client.Poll();
  // Abort reports true only for a request that is still running, so the second call gives false.
  // The callback waits for the next Poll, which is why the count is still 0 below.
  ASSERT_TRUE(client.Abort(id));
  EXPECT_FALSE(client.Abort(id));
  EXPECT_EQ(calls, 0);
  client.Poll();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(last.aborted);
  EXPECT_EQ(last.error, "Request aborted");
  // Lets the server send its late answer, which must not lead to a second callback.
  server.Release();
  client.Poll();
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, CallbacksMayStartAndAbortRequests) {
  std::vector<std::string> order;
  // Started first but held by the server, so "/hello" answers before it and can cancel it.
  HttpClient::RequestId slow = client.Get(server.Url("/slow"), timeouts, [&](const HttpResult& r) {
    order.push_back(r.aborted ? "slow aborted" : "slow done");
  });
  client.Get(server.Url("/hello"), timeouts, [&](const HttpResult& r) {
    order.push_back("hello " + std::to_string(r.status));
    client.Abort(slow);  // like the first probe that answers cancelling the other one
    // Starts a request from inside Poll. The client's list of requests changes while results are
    // being delivered, and the new request must still run to its end.
    client.Get(server.Url("/hello"), timeouts, [&](const HttpResult& again) {
      order.push_back("again " + std::to_string(again.status));
    });
  });
  PollUntil([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<std::string>{"hello 200", "slow aborted", "again 200"}));
}

TEST_F(HttpClientTest, HttpErrorsAndOversizedAnswersAreFailures) {
  std::optional<HttpResult> missing, big;
  // The "/big" answer has 5000 bytes, so it breaks this limit, and the error text must name the
  // limit. "/missing" has no route and gets a 404: a complete answer that still does not count as
  // success.
  client.SetMaxBodyBytes(1000);
  client.Get(server.Url("/missing"), timeouts, [&](const HttpResult& r) { missing = r; });
  client.Get(server.Url("/big"), timeouts, [&](const HttpResult& r) { big = r; });
  PollUntil([&] { return missing.has_value() && big.has_value(); });
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(missing->Succeeded());
  EXPECT_EQ(missing->ErrorText(), "HTTP 404");
  EXPECT_FALSE(big->Succeeded());
  EXPECT_NE(big->error.find("1000"), std::string::npos) << big->error;
}

TEST_F(HttpClientTest, OnlyWebSchemesAreFetched) {
  std::optional<HttpResult> result;
  // The refusal arrives through the callback like any other result, so callers need no second way
  // to handle errors.
  client.Get("file:///etc/hostname", timeouts, [&](const HttpResult& r) { result = r; });
  PollUntil([&] { return result.has_value(); });
  EXPECT_FALSE(result->Succeeded());
  EXPECT_TRUE(result->body.empty());
}

TEST_F(HttpClientTest, DestroyingTheClientDropsRunningRequests) {
  int calls = 0;
  {
    HttpClient local;
    // The counter outlives the client, so a callback made during destruction would show up in it.
    local.Get(server.Url("/slow"), timeouts, [&](const HttpResult&) { ++calls; });
    local.Poll();
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
