/*
 * Gets the player's consent before running an action handed to ShowPanel. The action is held in
 * doAgreen while the panel is open, so the agree button can run it and a refusal can carry it into
 * the next round. Consent itself lives in the player settings, which ShowPanel reads first, so a
 * stored consent skips the panel. Configure has to come before ShowPanel, because it decides
 * whether the build asks at all.
 */
#include "shell/PrivacyPolicyPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "shell/DocumentReaderPanel.h"
#include "engine/widgets/Button.h"
#include "platform/Native.h"
#include "platform/Settings.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(PrivacyPolicyPanel)

PrivacyPolicyPanel* PrivacyPolicyPanel::Create(engine::Node& parent, const platform::Settings* settings) {
    PrivacyPolicyPanel* panel = engine::CreateScreen<PrivacyPolicyPanel>(parent);
    if (panel == nullptr) return nullptr;
    panel->Configure(settings != nullptr ? *settings : platform::Settings());
    return panel;
}

void PrivacyPolicyPanel::Configure(const platform::Settings& settings) {
    userAgreementUrl = settings.UserAgreementUrl();
    privacyPolicyUrl = settings.PrivacyPolicyUrl();
    isInternationalVersion = IsInternationalChannel(settings.Channel());
}

// The match is exact and case-sensitive: "googleplay" would count as a channel that asks.
bool PrivacyPolicyPanel::IsInternationalChannel(const std::string& channel) {
    return channel == "GooglePlay" || channel == "AppStoreIo";
}

void PrivacyPolicyPanel::OnBind(engine::Binder& binder) {
    // Every handler plays the click sound itself.
    binder.OnClick("Window/UserAgreementButton", [this] { OnPrivacyPolicyButtonClick(0); }, engine::kSilentClick);
    binder.OnClick("Window/PrivacyPolicyButton", [this] { OnPrivacyPolicyButtonClick(1); }, engine::kSilentClick);
    binder.OnClick("Window/RefuseButton", [this] { OnButtonClick(0); }, engine::kSilentClick);
    binder.OnClick("Window/AgreeButton", [this] { OnButtonClick(1); }, engine::kSilentClick);
    // Replaces the default action with one that does nothing, so agreeing takes a click on its
    // button.
    GetNode().SetDefaultAction([] {});
}

// The action is taken by value, so callers may pass doAgreen itself and hand over a copy.
void PrivacyPolicyPanel::ShowPanel(std::function<void()> action) {
    doAgreen = std::move(action);
    const bool agreed = PlayerDatas::playerSetData.has_value() && PlayerDatas::playerSetData->isAgreenPrivacyPolicy;
    if (agreedBeforehand && !agreed && !isInternationalVersion) {
        // Cleared on use, so it gives consent once. The check below reads the stored setting again
        // rather than the local agreed, which is still false here, and so runs the action at once.
        agreedBeforehand = false;
        engine::Log("已在命令行同意《用户协议》和《隐私政策》(--agree-privacy)");
        if (!PlayerDatas::playerSetData) PlayerDatas::playerSetData.emplace();
        PlayerDatas::playerSetData->isAgreenPrivacyPolicy = true;
        GameCore::SavePlayerSetData();
    }
    if (PlayerDatas::playerSetData.has_value() && PlayerDatas::playerSetData->isAgreenPrivacyPolicy) {
        // Runs a copy, because the action may call ShowPanel again and replace doAgreen while it
        // is still executing.
        const auto run = doAgreen;
        if (run) run();
        return;
    }
    if (agreed || isInternationalVersion) {
        const auto run = doAgreen;
        if (run) run();
        return;
    }
    OpenSelf();
}

// Tries the address, then the shipped file in the browser, then the in-game reader. A failed
// attempt is logged and drops to the next: with an empty address the first step is skipped, and
// without a browser the first two are.
void PrivacyPolicyPanel::OnPrivacyPolicyButtonClick(int document) {
    SoundController::PlayButtonSound();
    const std::string& url = document == 0 ? userAgreementUrl : privacyPolicyUrl;
    const std::string& file = document == 0 ? userAgreementFile : privacyPolicyFile;
    const bool browser = hasBrowser ? hasBrowser() : platform::BrowserAvailable();
    if (browser && !url.empty()) {
        if (openUrl ? openUrl(url) : platform::OpenUrl(url)) return;
        engine::LogError("无法打开文档页面: " + url);
    }
    static const char* const kExact[] = {""};
    const std::string local = engine::Resources::Resolve(file, kExact);
    if (browser && !local.empty()) {
        if (openFile ? openFile(local) : platform::OpenLocalFile(local)) return;
        engine::LogError("无法在浏览器中打开文档: " + local);
    }
    DocumentReaderPanel::Document doc = DocumentReaderPanel::Load(file);
    // The reader still opens when the file gives no text, showing a message in its place.
    if (doc.text.empty()) {
        engine::LogError("文档缺失: " + file);
        doc.text = "文档缺失，请重新安装游戏。";
    }
    if (doc.title.empty()) doc.title = document == 0 ? "《用户协议》" : "《隐私政策》";
    Open(DocumentReaderPanel::kScreenName, engine::ScreenArgs(0, std::move(doc)));
}

void PrivacyPolicyPanel::OnButtonClick(int agree) {
    // Ignores an answer while the panel is hidden, so a late click cannot run the action or raise
    // the question again.
    if (!IsShowing()) return;
    SoundController::PlayButtonSound();
    if (agree != 0) {
        if (!PlayerDatas::playerSetData) PlayerDatas::playerSetData.emplace();
        PlayerDatas::playerSetData->isAgreenPrivacyPolicy = true;
        GameCore::SavePlayerSetData();
        // Consent is saved and the panel closed before the action runs, so whatever it opens does
        // not start with this panel still up.
        Close();
        const auto run = doAgreen;
        if (run) run();
        return;
    }
    Close();
    SelectPanel* select = FindPanel<SelectPanel>();
    if (select == nullptr) {
        // Without the question there is no way to confirm quitting: ask for consent again.
        engine::LogError("没有选择面板，重新显示隐私政策面板");
        // Consent is still unset at this point, so this shows the panel again with the same
        // action.
        ShowPanel(doAgreen);
        return;
    }
    select->ShowPanel(
        kRefuseQuestion, kQuitButton, kThinkAgainButton,
        [this](int index) {
            if (index == 0) {
                if (quitApplication) {
                    quitApplication();
                } else {
                    platform::RequestQuit();
                }
            } else {
                ShowPanel(doAgreen);
            }
        },
        false);
}
