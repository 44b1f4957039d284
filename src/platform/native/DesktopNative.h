#pragma once
// The desktop's native layer: what a phone build finds in its host activity, made of our own parts.
//
//   - the ad network: "InitSDK", "InitAd", "ShowRewardVideoAd" answer with the callbacks a real ad
//     network sends; the rewarded video is a sponsor-video overlay with a countdown that the player
//     watches to the end (reward verified) or closes early (no reward); no video is "loaded" until
//     the rewarded ad unit was initialised, or when the settings say there is no fill;
//   - the login and real-name anti-addiction kit: a stand-in that lets the player in (code 500)
//     unless the settings script other codes for tests and demonstrations;
//   - the analytics service: event lines appended to a file in the data folder;
//   - native dialogs: the two-button dialog is shown as an in-game modal by a presenter the shell
//     installs; the answer goes back as the dialog callback;
//   - the monotonic clock ("GetStartUpTime").
//
// Callbacks reach the game the way a phone's native layer sends them: a message to a named object
// (receiver, method, one text), queued and delivered on the main thread by Pump(), which the game
// calls once per frame. The kit's result goes to the callback registered with it, also from Pump().

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Settings.h"

namespace platform {

// A message from the native layer to a named object of the game.
struct NativeMessage {
    std::string receiver;  // "CSJAdController", "IOSDialogPopUp", "IOSRateUsPopUp"
    std::string method;    // "DoRewardVerify", "OnDialogPopUpCallBack", ...
    std::string text;
};

// The sponsor video's countdown, on the monotonic clock (milliseconds).
class SponsorVideo {
public:
    enum class Outcome : std::uint8_t {
        None,         // still playing (or nothing playing)
        Watched,      // ran to its end: the reward is verified
        ClosedEarly,  // the player closed it before the end: no reward
    };

    void Start(std::int64_t nowMs, std::int64_t durationMs);
    bool IsPlaying() const { return playing_; }
    std::int64_t DurationMs() const { return durationMs_; }
    std::int64_t RemainingMs(std::int64_t nowMs) const;
    // Whole seconds left, rounded up (what the countdown shows).
    int RemainingSeconds(std::int64_t nowMs) const;
    // Ends the video once its time has run out.
    Outcome Tick(std::int64_t nowMs);
    // The player closes it: early means no reward; once the time ran out it counts as watched.
    Outcome Close(std::int64_t nowMs);

private:
    bool playing_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t durationMs_ = 0;
};

// Codes of the anti-addiction kit the game understands.
namespace AntiAddictionCode {
inline constexpr int kPass = 500;
inline constexpr int kNotVerified = 1000;
inline constexpr int kSwitchAccount = 1001;
inline constexpr int kAgeLimit = 1100;
inline constexpr int kNetworkError = 1200;
inline constexpr int kNotVerifiedToo = 9002;
}  // namespace AntiAddictionCode

// Reads "500,1000,1001": the codes the stand-in kit answers, one per check, in order; once they are
// used up every further check passes. Malformed entries are skipped (and reported in *bad).
std::vector<int> ParseAntiAddictionScript(const std::string& text, std::vector<std::string>* bad = nullptr);

// The analytics service: one line per event, appended to the file:
//   <UTC time yyyy-MM-ddTHH:mm:ssZ> TAB <event> [TAB name=value]...
// Tabs, line breaks and backslashes inside names and values are written as \t, \n, \r and \\.
class AnalyticsFile {
public:
    using Field = std::pair<std::string, std::string>;

    void SetFile(std::filesystem::path file) { file_ = std::move(file); }
    const std::filesystem::path& File() const { return file_; }
    // The clock of the time stamps (tests); empty: the system clock.
    void SetClock(std::function<std::chrono::system_clock::time_point()> clock) { clock_ = std::move(clock); }

    // "init" with the application id, the channel name and the custom text; "start".
    void Init(const std::string& appId, const std::string& channel, const std::string& custom);
    void Start();
    bool IsStarted() const { return started_; }
    // Any other event. Lines are written only after Init (a service that is not set up sends nothing).
    bool Event(const std::string& name, const std::vector<Field>& fields = {});

    static std::string EscapeField(const std::string& text);
    static std::string FormatLine(std::chrono::system_clock::time_point when, const std::string& name,
                                  const std::vector<Field>& fields);

private:
    bool Write(const std::string& name, const std::vector<Field>& fields);

    std::filesystem::path file_;
    std::function<std::chrono::system_clock::time_point()> clock_;
    bool initialised_ = false;
    bool started_ = false;
};

// How the desktop native layer behaves; from the settings, or set by tests.
struct NativeOptions {
    std::filesystem::path analyticsFile;    // empty: no analytics file
    std::vector<int> antiAddictionCodes;    // the kit's scripted answers
    std::int64_t sponsorVideoMs = 15000;    // length of the sponsor video
    bool sponsorVideoFill = true;           // false: no video is ever available

    // Setting keys read by FromSettings.
    static constexpr const char* kAntiAddictionCodesKey = Settings::kNativeAntiAddictionCodes;
    static constexpr const char* kSponsorVideoSecondsKey = Settings::kNativeSponsorVideoSeconds;
    static constexpr const char* kSponsorVideoFillKey = Settings::kNativeSponsorVideoFill;
    static constexpr const char* kAnalyticsFileName = "analytics.log";

    static NativeOptions FromSettings(const Settings& settings, const std::filesystem::path& dataDir);
};

// A two-button dialog waiting for the player's answer.
struct NativeDialogRequest {
    std::string title, message, leftButton, rightButton;
};

class NativeActivity {
public:
    static NativeActivity& Instance();

    void Configure(NativeOptions options);
    // Back to the state at launch: nothing queued, nothing playing, the kit's script restarted.
    void Reset();
    const NativeOptions& Options() const { return options_; }

    // ---- delivery ----
    void SetMessageSink(std::function<void(const NativeMessage&)> sink) { sink_ = std::move(sink); }
    // Ends a sponsor video whose time ran out, then delivers what is queued (in order). Messages queued
    // while delivering wait for the next Pump.
    void Pump();
    std::size_t QueuedCount() const { return queue_.size(); }

    // ---- calls of the game, by their native names ----
    void InitSDK(const std::string& appId);
    void InitAd(int adType, const std::string& adUnitId);
    void ShowRewardVideoAd();
    std::int64_t GetStartUpTime() const;
    void ShowDialog(const std::string& title, const std::string& message, const std::string& left,
                    const std::string& right);
    void ShowInteractionAd();
    void ShowFullScreenVideoAd();
    void StopBanner();
    void AntiAddictionUIKitlogout();

    // ---- the login and anti-addiction kit ----
    void TapLoginInit(const std::string& clientId);
    void AntiAddictionInit(const std::string& gameId, bool showSwitchAccount, bool useAgeRange,
                           std::function<void(int code, const std::string& message)> callback);
    // Answers with the next scripted code (500 once the script is used up), from the next Pump.
    void AntiAddictionStartup(const std::string& userIdentifier);
    int AntiAddictionChecks() const { return checks_; }
    const std::string& LastCheckedIdentifier() const { return lastIdentifier_; }

    // ---- analytics ----
    AnalyticsFile& Analytics() { return analytics_; }

    // ---- the desktop overlays' side ----
    const SponsorVideo& Video() const { return video_; }
    bool IsRewardedAdLoaded() const { return rewardedLoaded_; }
    bool IsSdkInitialised() const { return sdkInitialised_; }
    // The player closes the sponsor video.
    void CloseSponsorVideo();
    // The presenter of the in-game modal dialog; called when the game shows a dialog.
    void SetDialogPresenter(std::function<void(const NativeDialogRequest&)> presenter) {
        dialogPresenter_ = std::move(presenter);
    }
    const std::optional<NativeDialogRequest>& PendingDialog() const { return pendingDialog_; }
    // The player pressed a button of the dialog (0 = left).
    void AnswerDialog(int index);

private:
    void Post(NativeMessage message);
    void PostTask(std::function<void()> task);
    void Finish(SponsorVideo::Outcome outcome);

    NativeOptions options_;
    std::function<void(const NativeMessage&)> sink_;
    std::deque<std::function<void()>> queue_;
    SponsorVideo video_;
    bool sdkInitialised_ = false;
    bool rewardedLoaded_ = false;
    std::string clientId_;
    std::function<void(int, const std::string&)> antiAddictionCallback_;
    std::size_t scriptPosition_ = 0;
    int checks_ = 0;
    std::string lastIdentifier_;
    AnalyticsFile analytics_;
    std::function<void(const NativeDialogRequest&)> dialogPresenter_;
    std::optional<NativeDialogRequest> pendingDialog_;
};

}  // namespace platform
