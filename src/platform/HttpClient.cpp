/*
 * Runs HTTP transfers through one curl multi handle, without blocking, on the thread that calls
 * it. Start configures a transfer and puts it in the running map. Poll moves it to the finished
 * list when curl reports it done, then hands its result to the callback. Aborted requests and
 * those that could not start join the same finished list, so Poll is the one place where callbacks
 * run. A caller must therefore keep calling Poll for anything to progress or be reported.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <map>
#include <mutex>

#include "fk_build_settings.h"

namespace platform {
namespace {

constexpr std::size_t kDefaultMaxBodyBytes = 16u * 1024u * 1024u;

// Both the constructor and the static EncodeForm call this, since either may be the program's
// first use of curl; the once_flag lets the initialization run a single time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on the heap behind a unique_ptr because curl keeps raw pointers to it, its error buffer
// and its post data. Moving the owner between containers leaves those addresses valid.
struct Request {
  HttpClient::RequestId id = 0;
  CURL* easy = nullptr;
  HttpClient::Callback callback;
  HttpResult result;
  std::string postData;
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  bool bodyTooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Detach leaves easy null, so a handle is freed here only if it never joined the multi handle.
  ~Request() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  const std::size_t bytes = size * count;
  // With a limit of 100 and 90 bytes held, 10 more are accepted, while 11 more set the flag and
  // stop the transfer.
  if (request->result.body.size() + bytes > request->maxBodyBytes) {
    request->bodyTooLarge = true;
    return 0;  // makes curl end the transfer with a write error
  }
  request->result.body.append(data, bytes);
  return bytes;
}

}  // namespace

std::string HttpResult::ErrorText() const {
  // The transport error comes first. A 404 answer has no such error, so it yields "HTTP 404".
  if (!error.empty()) return error;
  if (Succeeded()) return {};
  return "HTTP " + std::to_string(status);
}

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  RequestId nextId = 1;
  // Holds exactly the requests attached to multi; leaving this map goes together with Detach.
  std::map<RequestId, std::unique_ptr<Request>> running;
  std::vector<std::unique_ptr<Request>> finished;  // waiting for their callbacks
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  std::string userAgent = std::string("frostknight/") + FK_BUILD_APP_VERSION;
  bool polling = false;

  // Returns an id even on failure: the request then goes straight to finished and its callback
  // gets the error at a later Poll, not from inside this call. A null form means GET.
  RequestId Start(const std::string& url, Timeouts timeouts, Callback callback, const Form* form) {
    auto request = std::make_unique<Request>();
    request->id = nextId++;
    request->callback = std::move(callback);
    // Copied at the start, so a later SetMaxBodyBytes leaves this request's limit alone.
    request->maxBodyBytes = maxBodyBytes;
    const RequestId id = request->id;

    request->easy = curl_easy_init();
    if (request->easy == nullptr) {
      request->result.error = "cannot create a transfer";
      finished.push_back(std::move(request));
      return id;
    }
    CURL* easy = request->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    // Keeps libcurl from using signals, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.totalMs));
    // Only the web: a setting or a redirect can never make us read file:// or other schemes.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    if (form != nullptr) {
      // curl does not copy POSTFIELDS, so the encoded text must stay in the request until the
      // transfer ends.
      request->postData = EncodeForm(*form);
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->postData.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request->postData.size()));
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      request->result.error = "cannot start the transfer";
      finished.push_back(std::move(request));
      return id;
    }
    running.emplace(id, std::move(request));
    return id;
  }

  // Must run before Detach, because it still queries the easy handle. A 404 arrives here as
  // CURLE_OK and keeps its body. A failed transfer loses its partial body but keeps any status
  // received, so an oversized 200 answer has status 200 and an error.
  void Finish(Request& request, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
    request.result.status = status;
    if (code != CURLE_OK) {
      // curl would report only a general write error here, so the flag selects the clearer
      // message.
      if (request.bodyTooLarge) {
        request.result.error = "answer larger than " + std::to_string(request.maxBodyBytes) + " bytes";
      } else {
        request.result.error =
            request.errorBuffer[0] != '\0' ? std::string(request.errorBuffer) : curl_easy_strerror(code);
      }
      request.result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
      request.result.body.clear();
      request.result.status = status;
    }
  }

  // libcurl wants the handle removed from multi before it is cleaned up. Nulling it stops the
  // Request destructor from freeing it twice.
  void Detach(Request& request) {
    curl_multi_remove_handle(multi, request.easy);
    curl_easy_cleanup(request.easy);
    request.easy = nullptr;
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Each easy handle has to leave the multi handle before that is cleaned up at the end.
  for (auto& [id, request] : impl_->running) impl_->Detach(*request);
  impl_->running.clear();
  impl_->finished.clear();
  curl_multi_cleanup(impl_->multi);
}

HttpClient::RequestId HttpClient::Get(const std::string& url, Timeouts timeouts, Callback callback) {
  return impl_->Start(url, timeouts, std::move(callback), nullptr);
}

// The form is encoded before this returns, so the caller need not keep it.
HttpClient::RequestId HttpClient::PostForm(const std::string& url, const Form& form, Timeouts timeouts,
                                           Callback callback) {
  return impl_->Start(url, timeouts, std::move(callback), &form);
}

// Detaching also discards any completion curl has queued for the handle, so the callback cannot
// run twice. A request already in finished keeps its real result, and this returns false.
bool HttpClient::Abort(RequestId id) {
  const auto it = impl_->running.find(id);
  if (it == impl_->running.end()) return false;
  std::unique_ptr<Request> request = std::move(it->second);
  impl_->running.erase(it);
  impl_->Detach(*request);
  // Discards any status and partial body received so far.
  request->result = HttpResult{};
  request->result.aborted = true;
  request->result.error = "Request aborted";
  impl_->finished.push_back(std::move(request));
  return true;
}

void HttpClient::AbortAll() {
  // Abort erases from running, so the ids are copied before the loop that calls it.
  std::vector<RequestId> ids;
  for (const auto& entry : impl_->running) ids.push_back(entry.first);
  for (RequestId id : ids) Abort(id);
}

void HttpClient::Poll() {
  if (impl_->polling) return;  // a callback called Poll(): the outer Poll carries on
  impl_->polling = true;
  // With nothing running, curl is skipped, but aborted and unstartable requests are still
  // delivered below.
  if (!impl_->running.empty()) {
    int stillRunning = 0;
    curl_multi_perform(impl_->multi, &stillRunning);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Request* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
      // Copied now because the message does not survive removing its handle in Detach.
      const CURLcode code = message->data.result;
      if (raw == nullptr) continue;
      const auto it = impl_->running.find(raw->id);
      if (it == impl_->running.end()) continue;
      std::unique_ptr<Request> request = std::move(it->second);
      impl_->running.erase(it);
      impl_->Finish(*request, code);
      impl_->Detach(*request);
      impl_->finished.push_back(std::move(request));
    }
  }
  std::vector<std::unique_ptr<Request>> done;
  // Callbacks may add to finished through Abort or a failed start. Swapping keeps this loop's
  // vector stable and leaves those additions for the next Poll.
  done.swap(impl_->finished);
  for (auto& request : done) {
    if (request->callback) {
      // Moved out first: a callback may destroy what it captured only after it returned.
      Callback callback = std::move(request->callback);
      callback(request->result);
    }
  }
  impl_->polling = false;
}

void HttpClient::Wait(int timeoutMs) {
  // Undelivered results need a Poll, not a wait.
  if (impl_->running.empty() || !impl_->finished.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(impl_->multi, &stillRunning);
  // The last transfer has just ended; its completion stays queued in curl until Poll reads it.
  if (stillRunning == 0) return;
  curl_multi_poll(impl_->multi, nullptr, 0, timeoutMs, nullptr);
}

std::size_t HttpClient::Running() const { return impl_->running.size(); }

bool HttpClient::IsRunning(RequestId id) const { return impl_->running.count(id) != 0; }

void HttpClient::SetMaxBodyBytes(std::size_t bytes) {
  // Zero restores the default of 16 MiB.
  impl_->maxBodyBytes = bytes == 0 ? kDefaultMaxBodyBytes : bytes;
}

void HttpClient::SetUserAgent(const std::string& userAgent) { impl_->userAgent = userAgent; }

// The pairs {"q", "a b"} and {"x", "1&2"} give "q=a%20b&x=1%262".
std::string HttpClient::EncodeForm(const Form& form) {
  GlobalInit();
  CURL* easy = curl_easy_init();
  std::string out;
  auto append = [&](const std::string& text) {
    char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
    if (escaped != nullptr) {
      out += escaped;
      curl_free(escaped);
    }
  };
  for (const auto& [key, value] : form) {
    // Each pair adds at least '=', so out is empty only before the first pair, even if its key is
    // empty.
    if (!out.empty()) out += '&';
    append(key);
    out += '=';
    append(value);
  }
  if (easy != nullptr) curl_easy_cleanup(easy);
  return out;
}

}  // namespace platform
