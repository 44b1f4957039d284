/*
 * Answers the game's native calls on the desktop. Requests change state at once, while their
 * replies are queued as tasks that run only in Pump, so the game hears back after its own call has
 * returned. A rewarded video needs InitSDK, then InitAd, then ShowRewardVideoAd; it ends through
 * Pump or CloseSponsorVideo, and both hand the outcome to Finish. Dialogs go straight to the
 * presenter and analytics lines straight to the file, without the queue.
 */
#include "platform/native/DesktopNative.h"

#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/Settings.h"

namespace platform {

// ---- sponsor video ----

void SponsorVideo::Start(std::int64_t nowMs, std::int64_t durationMs) {
    playing_ = true;
    startMs_ = nowMs;
    // A negative length becomes zero, so the next Tick reports the video as watched.
    durationMs_ = durationMs < 0 ? 0 : durationMs;
}

std::int64_t SponsorVideo::RemainingMs(std::int64_t nowMs) const {
    if (!playing_) return 0;
    // Started at 1000 with 15000 to run, a call at 4000 gives 12000. A late frame makes the sum
    // negative, hence the clamp below.
    const std::int64_t left = startMs_ + durationMs_ - nowMs;
    return left < 0 ? 0 : left;
}

int SponsorVideo::RemainingSeconds(std::int64_t nowMs) const {
    const std::int64_t left = RemainingMs(nowMs);
    // Rounding up keeps the display at 1 until the very end: 14001 ms gives 15, 1 ms gives 1, and
    // 0 appears only when no time is left.
    return static_cast<int>((left + 999) / 1000);
}

SponsorVideo::Outcome SponsorVideo::Tick(std::int64_t nowMs) {
    if (!playing_ || RemainingMs(nowMs) > 0) return Outcome::None;
    // Clearing the flag makes the outcome come out once; a later Tick or Close returns None.
    playing_ = false;
    return Outcome::Watched;
}

SponsorVideo::Outcome SponsorVideo::Close(std::int64_t nowMs) {
    if (!playing_) return Outcome::None;
    // Must be read before playing_ is cleared: RemainingMs returns 0 for a stopped video, so every
    // early close would otherwise count as watched.
    const bool ranOut = RemainingMs(nowMs) == 0;
    playing_ = false;
    return ranOut ? Outcome::Watched : Outcome::ClosedEarly;
}

// ---- anti-addiction script ----

std::vector<int> ParseAntiAddictionScript(const std::string& text, std::vector<std::string>* bad) {
    std::vector<int> codes;
    std::size_t start = 0;
    // The bound is inclusive because start equals the size after a trailing comma or for empty
    // text; that yields an empty piece, which is skipped. After the last piece start is size + 1
    // and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        if (!piece.empty()) {
            int code = 0;
            const auto [ptr, error] = std::from_chars(piece.data(), piece.data() + piece.size(), code);
            // from_chars stops at the first character it cannot use, so "500x" reads 500 without
            // an error; comparing ptr with the end rejects such pieces. Numbers too large for int
            // fail through error.
            if (error == std::errc() && ptr == piece.data() + piece.size()) {
                codes.push_back(code);
            } else if (bad != nullptr) {
                bad->push_back(piece);
            }
        }
        start = end + 1;
    }
    return codes;
}

// ---- analytics ----

std::string AnalyticsFile::EscapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            // The backslash is escaped too, so a literal backslash followed by "t" stays distinct
            // from an escaped tab.
            case '\\': out += "\\\\"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

std::string AnalyticsFile::FormatLine(std::chrono::system_clock::time_point when, const std::string& name,
                                      const std::vector<Field>& fields) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // Broken down as UTC, which the literal Z in the stamp promises.
    gmtime_r(&seconds, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = stamp;
    line += '\t';
    line += EscapeField(name);
    for (const auto& [key, value] : fields) {
        line += '\t';
        line += EscapeField(key);
        line += '=';
        line += EscapeField(value);
    }
    return line;
}

bool AnalyticsFile::Write(const std::string& name, const std::vector<Field>& fields) {
    // With no file configured, events are dropped without an error in the log.
    if (file_.empty()) return false;
    const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
    // Opened in append mode for each event and closed on return, so earlier lines stay and no
    // handle is held between events.
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << FormatLine(now, name, fields) << '\n';
    // Flushing first brings buffered write errors into the stream state, so the test below catches
    // them as well as a failed open.
    out.flush();
    if (!out) {
        Log::Error("统计事件无法写入 " + file_.string());
        return false;
    }
    return true;
}

void AnalyticsFile::Init(const std::string& appId, const std::string& channel, const std::string& custom) {
    // Set whatever the result of the write, so a failed "init" line does not block later events.
    initialised_ = true;
    Write("init", {{"appId", appId}, {"channel", channel}, {"custom", custom}});
}

void AnalyticsFile::Start() {
    if (!initialised_) return;
    started_ = true;
    Write("start", {});
}

bool AnalyticsFile::Event(const std::string& name, const std::vector<Field>& fields) {
    if (!initialised_) return false;
    return Write(name, fields);
}

// ---- options ----

NativeOptions NativeOptions::FromSettings(const Settings& settings, const std::filesystem::path& dataDir) {
    NativeOptions options;
    // An empty data folder leaves the path empty, which turns analytics off in
    // AnalyticsFile::Write.
    if (!dataDir.empty()) options.analyticsFile = dataDir / kAnalyticsFileName;
    std::vector<std::string> bad;
    options.antiAddictionCodes = ParseAntiAddictionScript(settings.GetString(kAntiAddictionCodesKey), &bad);
    for (const auto& piece : bad) Log::Error(std::string("设置 ") + kAntiAddictionCodesKey + " 中有无效的代码：" + piece);
    const std::int64_t seconds = settings.GetInt(kSponsorVideoSecondsKey, 15);
    // Clamped to 1 to 600 seconds before the multiplication, so a huge setting cannot overflow: 0
    // gives 1000 ms, 900 gives 600000 ms.
    options.sponsorVideoMs = (seconds < 1 ? 1 : seconds > 600 ? 600 : seconds) * 1000;
    options.sponsorVideoFill = settings.GetBool(kSponsorVideoFillKey, true);
    return options;
}

// ---- the activity ----

NativeActivity& NativeActivity::Instance() {
    static NativeActivity activity;
    return activity;
}

void NativeActivity::Configure(NativeOptions options) {
    options_ = std::move(options);
    // A new AnalyticsFile forgets Init, Start and any clock set on it, so these must be repeated
    // after Configure. The queue, the video and the callbacks are left alone.
    analytics_ = AnalyticsFile();
    analytics_.SetFile(options_.analyticsFile);
    scriptPosition_ = 0;
}

// Keeps options_ but drops the sink, the dialog presenter and the kit's callback, so they must be
// installed again afterwards.
void NativeActivity::Reset() {
    queue_.clear();
    video_ = SponsorVideo();
    sdkInitialised_ = false;
    rewardedLoaded_ = false;
    clientId_.clear();
    antiAddictionCallback_ = nullptr;
    scriptPosition_ = 0;
    checks_ = 0;
    lastIdentifier_.clear();
    analytics_ = AnalyticsFile();
    analytics_.SetFile(options_.analyticsFile);
    dialogPresenter_ = nullptr;
    pendingDialog_.reset();
    sink_ = nullptr;
}

void NativeActivity::Post(NativeMessage message) {
    // The sink is looked up when the task runs, so one installed between Post and Pump still
    // receives the message.
    queue_.push_back([this, message = std::move(message)] {
        if (sink_) {
            sink_(message);
        } else {
            Log::Error("原生消息无人接收：" + message.receiver + "." + message.method);
        }
    });
}

void NativeActivity::PostTask(std::function<void()> task) { queue_.push_back(std::move(task)); }

void NativeActivity::Pump() {
    // Done before the count is taken, so the reward message of a video that just ran out goes out
    // in this same Pump.
    if (video_.IsPlaying()) Finish(video_.Tick(GetStartUpTime()));
    std::size_t count = queue_.size();
    // The count is fixed up front so that tasks which queue more work cannot keep the loop going;
    // the empty test covers a task that calls Reset and clears the queue.
    while (count-- > 0 && !queue_.empty()) {
        // Moved out and popped before it runs, because the task may itself add to or clear the
        // queue.
        auto task = std::move(queue_.front());
        queue_.pop_front();
        task();
    }
}

// The qualifier picks the free function; without it the method would call itself.
std::int64_t NativeActivity::GetStartUpTime() const { return platform::GetStartUpTime(); }

void NativeActivity::InitSDK(const std::string& /*appId*/) {
    sdkInitialised_ = true;
    Post({"CSJAdController", "InitSDKSuccess", ""});
}

void NativeActivity::InitAd(int adType, const std::string& /*adUnitId*/) {
    constexpr int kRewarded = 2;
    // Calling this before InitSDK has no effect and is not remembered, so the order matters. No
    // message reports the result.
    if (adType == kRewarded && sdkInitialised_ && options_.sponsorVideoFill) rewardedLoaded_ = true;
}

void NativeActivity::ShowRewardVideoAd() {
    // A request during playback gets the no-video message while the running countdown goes on. The
    // loaded flag is not used up by showing, so another video needs no new InitAd.
    if (!rewardedLoaded_ || video_.IsPlaying()) {
        Post({"CSJAdController", "DoNoRewardVideoAd", ""});
        return;
    }
    video_.Start(GetStartUpTime(), options_.sponsorVideoMs);
}

void NativeActivity::CloseSponsorVideo() { Finish(video_.Close(GetStartUpTime())); }

void NativeActivity::Finish(SponsorVideo::Outcome outcome) {
    switch (outcome) {
        case SponsorVideo::Outcome::None: return;
        case SponsorVideo::Outcome::Watched: Post({"CSJAdController", "DoRewardVerify", ""}); return;
        case SponsorVideo::Outcome::ClosedEarly: Post({"CSJAdController", "DoNotRewardVerify", ""}); return;
    }
}

void NativeActivity::ShowDialog(const std::string& title, const std::string& message, const std::string& left,
                                const std::string& right) {
    // Stored before the presenter is called, so PendingDialog already shows the request. A second
    // dialog replaces an unanswered one.
    pendingDialog_ = NativeDialogRequest{title, message, left, right};
    if (dialogPresenter_) {
        dialogPresenter_(*pendingDialog_);
    } else {
        Log::Error("没有原生对话框的显示者：" + title);
    }
}

void NativeActivity::AnswerDialog(int index) {
    // Only the first answer to a dialog is posted; further presses find nothing pending.
    if (!pendingDialog_) return;
    pendingDialog_.reset();
    Post({"IOSDialogPopUp", "OnDialogPopUpCallBack", std::to_string(index)});
}

// Interstitials, full-screen videos and banners are not offered on the desktop.
void NativeActivity::ShowInteractionAd() {}
void NativeActivity::ShowFullScreenVideoAd() {}
void NativeActivity::StopBanner() {}
void NativeActivity::AntiAddictionUIKitlogout() {}

void NativeActivity::TapLoginInit(const std::string& clientId) { clientId_ = clientId; }

void NativeActivity::AntiAddictionInit(const std::string& /*gameId*/, bool /*showSwitchAccount*/,
                                       bool /*useAgeRange*/,
                                       std::function<void(int code, const std::string& message)> callback) {
    antiAddictionCallback_ = std::move(callback);
}

void NativeActivity::AntiAddictionStartup(const std::string& userIdentifier) {
    ++checks_;
    lastIdentifier_ = userIdentifier;
    int code = AntiAddictionCode::kPass;
    // The code is taken at the call, not at delivery, so checks queued together keep script order.
    // With the script "1200,1001" three checks answer 1200, 1001 and then 500.
    if (scriptPosition_ < options_.antiAddictionCodes.size()) code = options_.antiAddictionCodes[scriptPosition_++];
    // The callback is read at delivery, so the one registered last gets the result; with none
    // registered the result is dropped.
    PostTask([this, code] {
        if (antiAddictionCallback_) {
            // Copied: the callback may start a new check, which registers the callback again.
            const auto callback = antiAddictionCallback_;
            callback(code, "");
        }
    });
}

}  // namespace platform
