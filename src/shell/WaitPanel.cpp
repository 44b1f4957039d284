/*
 * Runs a loading overlay whose text and spinner are moved by one endless routine. Binding finds
 * the widgets, entering the screen starts the routine, and from then on it advances once per frame
 * on unscaled time.
 */
#include "shell/WaitPanel.h"

#include <string>

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"

FK_REGISTER_SCREEN(WaitPanel)

WaitPanel* WaitPanel::Create(engine::Node& parent) { return engine::CreateScreen<WaitPanel>(parent); }

void WaitPanel::OnBind(engine::Binder& binder) {
    loadingHolder = binder.Child("Loading");
    loadingText = binder.Get<engine::Text>("Loading/Text");
    spinner = binder.Root().Find("Loading/Spinner");  // decoration, may be absent
    // Enter stops here too.
    GetNode().SetDefaultAction([] {});
}

void WaitPanel::ShowPanel() { OpenSelf(); }

void WaitPanel::OnEnter(const engine::ScreenArgs&) {
    // Stops a loop left from an earlier entry, so that two never write the same text.
    routine_.Stop();
    routine_ = GetNode().StartRoutine(ShowLoading());
}

void WaitPanel::HidePanel() {
    // A panel that has no owner or is already hidden is left alone, so repeated calls do nothing.
    if (Owner() != nullptr && (IsOpen() || GetNode().ActiveSelf())) Close();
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
        // Catches up after a long frame: 0.9 s gathered adds two dots and carries about 0.1 s
        // over.
        while (sinceDot >= kDotSeconds) {
            sinceDot -= kDotSeconds;
            dots = (dots + 1) % 4;
        }
    }
}
