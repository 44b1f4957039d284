#pragma once
// Settings over the hub: music and sounds on or off. Each switch shows its "on" or "off" picture by
// the player settings; a flip is saved at once and the volumes are reapplied.
//
// Layout "ui/SetUpPanel": "Bk" (dimmed background), "Window/MusicButton" and "Window/SoundButton",
// each with an "On" and an "Off" picture, and "Window/CloseButton".
#include "engine/Screen.h"

namespace engine {
class Node;
}

class SetUpPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "SetUpPanel";
    static constexpr const char* kLayout = "ui/SetUpPanel";

    void ShowPanel();
    void OnMusicAudioButtonClick();
    void OnSoundAudioButtonClick();
    void OnExistButtonClick();

    engine::Node* musicAudioOpenImage = nullptr;
    engine::Node* musicAudioCloseImage = nullptr;
    engine::Node* soundAudioOpenImage = nullptr;
    engine::Node* soundAudioCloseImage = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnExistButtonClick();
        return true;
    }

private:
    void Refresh();
};
