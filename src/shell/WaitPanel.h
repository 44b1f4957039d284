#pragma once
// A modal overlay that covers the screen while the game waits for the network. ShowPanel shows it
// with its loading text; callers hide it by deactivating the panel (HidePanel does just that).
//
// Layout "ui/WaitPanel": a full-screen cover, "Loading" (the loading text's holder) with
// "Loading/Text" and a turning "Loading/Spinner".
#include "engine/Screen.h"
#include "engine/Routine.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

class WaitPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "WaitPanel";
    static constexpr const char* kLayout = "ui/WaitPanel";
    static constexpr const char* kLoadingText = "正在连接服务器";
    static constexpr float kDotSeconds = 0.4f;      // one more dot after this long (unscaled)
    static constexpr float kSpinDegreesPerSecond = 240.0f;

    static WaitPanel* Create(engine::Node& parent);

    void ShowPanel();
    void HidePanel();

    engine::Text* loadingText = nullptr;
    engine::Node* loadingHolder = nullptr;
    engine::Node* spinner = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    // Modal: the back key stops here instead of reaching the screen below.
    bool OnBack() override { return true; }

private:
    engine::Routine ShowLoading();
    engine::RoutineHandle routine_;
};
