#include "shell/PrivacyPolicyPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "platform/Native.h"
#include "platform/Settings.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"

PrivacyPolicyPanel* PrivacyPolicyPanel::Create(engine::Node& parent, const platform::Settings* settings) {
    RegisterShellComponents();
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    PrivacyPolicyPanel* panel = node != nullptr ? node->GetComponent<PrivacyPolicyPanel>() : nullptr;
    if (panel == nullptr || !panel->Bind()) {
        engine::LogError("隐私政策面板的布局不完整: " + std::string(kLayout));
        if (node != nullptr) node->DestroyImmediate();
        return nullptr;
    }
    if (settings != nullptr) {
        panel->Configure(*settings);
    } else {
        panel->Configure(platform::Settings());
    }
    node->SetActive(false);
    RegisterPanel(*panel);
    return panel;
}

void PrivacyPolicyPanel::Configure(const platform::Settings& settings) {
    userAgreementUrl = settings.UserAgreementUrl();
    privacyPolicyUrl = settings.PrivacyPolicyUrl();
    isInternationalVersion = IsInternationalChannel(settings.Channel());
}

bool PrivacyPolicyPanel::IsInternationalChannel(const std::string& channel) {
    return channel == "GooglePlay" || channel == "AppStoreIo";
}

bool PrivacyPolicyPanel::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    auto buttonAt = [this](const char* path) -> engine::Button* {
        engine::Node* n = GetNode().Find(path);
        return n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    };
    engine::Button* agreement = buttonAt("Window/UserAgreementButton");
    engine::Button* policy = buttonAt("Window/PrivacyPolicyButton");
    engine::Button* refuse = buttonAt("Window/RefuseButton");
    engine::Button* agree = buttonAt("Window/AgreeButton");
    if (agreement == nullptr || policy == nullptr || refuse == nullptr || agree == nullptr) return false;
    agreement->onClick.AddListener([this] { OnPrivacyPolicyButtonClick(0); });
    policy->onClick.AddListener([this] { OnPrivacyPolicyButtonClick(1); });
    refuse->onClick.AddListener([this] { OnButtonClick(0); });
    agree->onClick.AddListener([this] { OnButtonClick(1); });
    // Esc is a refusal (which asks before anything ends); consent is never given by a key.
    GetNode().SetCloseHandler([this] { OnButtonClick(0); });
    GetNode().SetDefaultAction([] {});
    bound_ = true;
    return true;
}

bool PrivacyPolicyPanel::IsShowing() const { return Owner() != nullptr && GetNode().ActiveSelf(); }

void PrivacyPolicyPanel::ShowPanel(std::function<void()> action) {
    doAgreen = std::move(action);
    const bool agreed = PlayerDatas::playerSetData.has_value() && PlayerDatas::playerSetData->isAgreenPrivacyPolicy;
    if (agreed || isInternationalVersion) {
        const auto run = doAgreen;
        if (run) run();
        return;
    }
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();
}

void PrivacyPolicyPanel::OnPrivacyPolicyButtonClick(int document) {
    SoundController::PlayButtonSound();
    const std::string& url = document == 0 ? userAgreementUrl : privacyPolicyUrl;
    const bool opened = openUrl ? openUrl(url) : platform::OpenUrl(url);
    if (!opened) engine::LogError("无法打开文档页面: " + url);
}

void PrivacyPolicyPanel::OnButtonClick(int agree) {
    if (!IsShowing()) return;
    SoundController::PlayButtonSound();
    if (agree != 0) {
        if (!PlayerDatas::playerSetData) PlayerDatas::playerSetData.emplace();
        PlayerDatas::playerSetData->isAgreenPrivacyPolicy = true;
        GameCore::SavePlayerSetData();
        GetNode().SetActive(false);
        const auto run = doAgreen;
        if (run) run();
        return;
    }
    GetNode().SetActive(false);
    SelectPanel* select = FindPanel<SelectPanel>();
    if (select == nullptr) {
        // Without the question there is no way to confirm quitting: ask for consent again.
        engine::LogError("没有选择面板，重新显示隐私政策面板");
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
