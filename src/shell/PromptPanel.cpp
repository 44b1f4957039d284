/*
 * Shows one short message at a time, sized to its text, which rises, rests and hides itself. Show
 * finds the registered panel and falls back to the log when there is none; ShowPanel then styles
 * the text and starts FloatUp on the panel's node. routine_ holds that run, so a newer message can
 * stop it before moving the holder back to its start.
 */
#include "shell/PromptPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"

FK_REGISTER_SCREEN(PromptPanel)

PromptPanel* PromptPanel::Create(engine::Node& parent) { return engine::CreateScreen<PromptPanel>(parent); }

void PromptPanel::Show(const std::string& text, bool isError) {
    if (PromptPanel* panel = FindPanel<PromptPanel>()) {
        panel->ShowPanel(text, isError);
    } else {
        engine::Log("提示: " + text);
    }
}

void PromptPanel::OnBind(engine::Binder& binder) {
    holder = binder.Child("Holder");
    bkRectTransfrom = binder.Child("Holder/Bk");
    promptText = binder.Get<engine::Text>("Holder/Text");
}

void PromptPanel::ShowPanel(const std::string& text, bool isError) {
    // Without a bound text the message is dropped before the screen opens.
    if (promptText == nullptr) return;
    // The newest message is drawn over whatever screen or question is up.
    OpenSelf();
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
    // The trip of 150 units at 150 units per second takes about one second, so with the half
    // second of rest a message is up for about 1.5 seconds.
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
