/*
 * Shows the music and sound switches from the shared player settings and flips them. Entering the
 * screen and flipping a switch both end in Refresh, which sets all four pictures from the stored
 * flags and then has the volumes reapplied, so pictures and settings cannot drift apart. A flip is
 * saved before that redraw.
 */
#include "screens/hub/SetUpPanel.h"

#include "engine/Node.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(SetUpPanel)

namespace {
PlayerSetData& Settings() {
    // The settings may not have been filled yet. A default record is created in place then, so
    // callers always get a reference to the one shared object and their changes stick.
    if (!PlayerDatas::playerSetData) PlayerDatas::playerSetData.emplace();
    return *PlayerDatas::playerSetData;
}
}  // namespace

void SetUpPanel::OnBind(engine::Binder& binder) {
    musicAudioOpenImage = binder.Child("Window/MusicButton/On");
    musicAudioCloseImage = binder.Child("Window/MusicButton/Off");
    soundAudioOpenImage = binder.Child("Window/SoundButton/On");
    soundAudioCloseImage = binder.Child("Window/SoundButton/Off");
    // The handlers play the click themselves: the sound switch plays it after the flip.
    binder.OnClick("Window/MusicButton", [this] { OnMusicAudioButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Window/SoundButton", [this] { OnSoundAudioButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Window/CloseButton", [this] { OnExistButtonClick(); }, engine::kSilentClick);
    // Does nothing on purpose: a tap on the background beside the window leaves the panel open.
    binder.OnClick("Bk", [] {}, engine::kSilentClick);
}

void SetUpPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(0)); }

void SetUpPanel::OnEnter(const engine::ScreenArgs&) { Refresh(); }

void SetUpPanel::Refresh() {
    const PlayerSetData& set = Settings();
    musicAudioOpenImage->SetActive(set.isMusicOpen);
    musicAudioCloseImage->SetActive(!set.isMusicOpen);
    soundAudioOpenImage->SetActive(set.isSoundOpen);
    soundAudioCloseImage->SetActive(!set.isSoundOpen);
    // Without a current sound controller only the pictures change.
    if (SoundController* sound = SoundController::Current()) sound->RefreshVolume();
}

void SetUpPanel::OnMusicAudioButtonClick() {
    SoundController::PlayButtonSound();
    Settings().isMusicOpen = !Settings().isMusicOpen;
    GameCore::SavePlayerSetData();
    Refresh();
}

void SetUpPanel::OnSoundAudioButtonClick() {
    Settings().isSoundOpen = !Settings().isSoundOpen;
    GameCore::SavePlayerSetData();
    Refresh();
    // Heard only when the sounds are on now.
    SoundController::PlayButtonSound();
}

void SetUpPanel::OnExistButtonClick() {
    SoundController::PlayButtonSound();
    Close();
}
