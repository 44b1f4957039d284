#include "shell/PromptPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"
#include "shell/ShellComponents.h"

PromptPanel* PromptPanel::Create(engine::Node& parent) {
    RegisterShellComponents();
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    PromptPanel* panel = node != nullptr ? node->GetComponent<PromptPanel>() : nullptr;
    if (panel == nullptr || !panel->Bind()) {
        engine::LogError("提示面板的布局不完整: " + std::string(kLayout));
        if (node != nullptr) node->DestroyImmediate();
        return nullptr;
    }
    node->SetActive(false);
    RegisterPanel(*panel);
    return panel;
}

void PromptPanel::Show(const std::string& text, bool isError) {
    if (PromptPanel* panel = FindPanel<PromptPanel>()) {
        panel->ShowPanel(text, isError);
    } else {
        engine::Log("提示: " + text);
    }
}

bool PromptPanel::Bind() {
    if (Owner() == nullptr) return false;
    holder = GetNode().Find("Holder");
    bkRectTransfrom = GetNode().Find("Holder/Bk");
    engine::Node* textNode = GetNode().Find("Holder/Text");
    promptText = textNode != nullptr ? textNode->GetComponent<engine::Text>() : nullptr;
    return holder != nullptr && bkRectTransfrom != nullptr && promptText != nullptr;
}

void PromptPanel::ShowPanel(const std::string& text, bool isError) {
    if (promptText == nullptr && !Bind()) return;
    GetNode().SetActive(true);
    // The newest message is drawn over whatever screen or question is up.
    GetNode().SetAsLastSibling();
    promptText->SetText(text);
    promptText->color = isError ? kErrorColor : kNormalColor;
    // The background is as wide as the text plus its padding; its height stays.
    const float width = promptText->PreferredWidth();
    bkRectTransfrom->SetSizeDelta({width + kBackgroundPadding, bkRectTransfrom->SizeDelta().y});
    promptText->GetNode().SetSizeDelta({width, promptText->GetNode().SizeDelta().y});
    // Only the last message stays: it starts again from the bottom.
    routine_.Stop();
    holder->SetLocalPosition(engine::Vec3(0.0f, 0.0f, 0.0f));
    routine_ = GetNode().StartRoutine(FloatUp());
}

engine::Routine PromptPanel::FloatUp() {
    const engine::Vec2 target{0.0f, kRiseHeight};
    engine::Vec2 position = holder->LocalPosition().XY();
    while (engine::Vec2::Distance(position, target) > kArriveDistance) {
        co_await engine::NextFrame();
        position = engine::MoveTowards(position, target, kRiseSpeed * engine::Time::unscaledDeltaTime());
        holder->SetLocalPosition(engine::Vec3(position, 0.0f));
    }
    co_await engine::WaitSecondsUnscaled(kHoldSeconds);
    routine_ = {};
    GetNode().SetActive(false);
}
