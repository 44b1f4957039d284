#pragma once
// Asks for consent to the user agreement (《用户协议》) and the privacy policy (《隐私政策》) at the first
// launch. Consent is kept in the player settings (isAgreenPrivacyPolicy) and never asked again;
// international builds never ask.
//
// Layout "ui/PrivacyPolicyPanel": "Window/TitleText", "Window/BodyText", the document links
// "Window/UserAgreementButton" (document 0) and "Window/PrivacyPolicyButton" (document 1), and the
// answers "Window/RefuseButton" (OnButtonClick(0)) and "Window/AgreeButton" (OnButtonClick(1)).
#include <functional>
#include <string>

#include "engine/Screen.h"

namespace engine {
class Node;
}
namespace platform {
class Settings;
}

class PrivacyPolicyPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "PrivacyPolicyPanel";
    static constexpr const char* kLayout = "ui/PrivacyPolicyPanel";
    static constexpr const char* kRefuseQuestion =
        "拒绝《用户协议》和《隐私政策》的授权，您将无法继续进行游戏，请确认是否取消授权并退出游戏。";
    static constexpr const char* kQuitButton = "退出游戏";
    static constexpr const char* kThinkAgainButton = "我再想想";

    // Builds the panel (hidden) under `parent`; addresses and channel come from the settings (the
    // built-in defaults when none are given).
    static PrivacyPolicyPanel* Create(engine::Node& parent, const platform::Settings* settings = nullptr);

    // Takes the two document addresses and whether the build is international from the settings.
    void Configure(const platform::Settings& settings);

    // Remembers the action; runs it at once when consent was given before or the build is
    // international, otherwise shows the panel.
    void ShowPanel(std::function<void()> action);
    // Shows the user agreement (0) or the privacy policy (any other value): its configured address in
    // the browser when there is one; else the copy shipped with the game (userAgreementFile,
    // privacyPolicyFile) in the browser; without a browser, that copy in the in-game reader
    // (DocumentReaderPanel).
    void OnPrivacyPolicyButtonClick(int document);
    // 0 refuses (the quit question follows), any other value agrees.
    void OnButtonClick(int agree);


    // A channel whose builds are international (no consent panel): "GooglePlay" or "AppStoreIo".
    static bool IsInternationalChannel(const std::string& channel);

    std::function<void()> doAgreen;
    std::string userAgreementUrl;  // empty: the shipped copy
    std::string privacyPolicyUrl;
    std::string userAgreementFile = "docs/user-agreement.html";  // resource paths of the shipped copies
    std::string privacyPolicyFile = "docs/privacy-policy.html";
    bool isInternationalVersion = false;
    // The player agreed before the panel could ask (frostknight --agree-privacy, for runs without a
    // window): the next ShowPanel records the consent as the agree button does, without showing.
    bool agreedBeforehand = false;
    // Opens an address in the browser (the platform's browser by default; tests record instead).
    std::function<bool(const std::string& url)> openUrl;
    // Opens a local file in the browser (platform::OpenLocalFile by default).
    std::function<bool(const std::string& path)> openFile;
    // Whether a browser can be shown (platform::BrowserAvailable by default).
    std::function<bool()> hasBrowser;
    // Ends the game (the platform's quit request by default).
    std::function<void()> quitApplication;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    // Esc is a refusal (which asks before anything ends); consent is never given by a key.
    bool OnBack() override {
        OnButtonClick(0);
        return true;
    }
};
