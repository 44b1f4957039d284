#include "shell/WaitPanel.h"

#include <string>

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"
#include "shell/ShellComponents.h"

WaitPanel* WaitPanel::Create(engine::Node& parent) {
    RegisterShellComponents();
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    WaitPanel* panel = node != nullptr ? node->GetComponent<WaitPanel>() : nullptr;
    if (panel == nullptr || !panel->Bind()) {
        engine::LogError("等待面板的布局不完整: " + std::string(kLayout));
        if (node != nullptr) node->DestroyImmediate();
        return nullptr;
    }
    node->SetActive(false);
    RegisterPanel(*panel);
    return panel;
}

bool WaitPanel::Bind() {
    if (Owner() == nullptr) return false;
    loadingHolder = GetNode().Find("Loading");
    engine::Node* textNode = GetNode().Find("Loading/Text");
    loadingText = textNode != nullptr ? textNode->GetComponent<engine::Text>() : nullptr;
    spinner = GetNode().Find("Loading/Spinner");
    // The overlay is modal: Esc and Enter stop here instead of reaching the screen below.
    GetNode().SetCloseHandler([] {});
    GetNode().SetDefaultAction([] {});
    return loadingHolder != nullptr && loadingText != nullptr;
}

bool WaitPanel::IsShowing() const { return Owner() != nullptr && GetNode().ActiveSelf(); }

void WaitPanel::ShowPanel() {
    if (loadingText == nullptr && !Bind()) return;
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();
    routine_.Stop();
    routine_ = GetNode().StartRoutine(ShowLoading());
}

void WaitPanel::HidePanel() {
    if (Owner() != nullptr) GetNode().SetActive(false);
}

engine::Routine WaitPanel::ShowLoading() {
    loadingHolder->SetActive(true);
    int dots = 0;
    float sinceDot = 0.0f;
    for (;;) {
        loadingText->SetText(std::string(kLoadingText) + std::string(static_cast<std::size_t>(dots), '.'));
        co_await engine::NextFrame();
        const float dt = engine::Time::unscaledDeltaTime();
        if (spinner != nullptr) spinner->SetRotation(spinner->Rotation() - kSpinDegreesPerSecond * dt);
        sinceDot += dt;
        while (sinceDot >= kDotSeconds) {
            sinceDot -= kDotSeconds;
            dots = (dots + 1) % 4;
        }
    }
}
