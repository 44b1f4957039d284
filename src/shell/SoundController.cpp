/*
 * Plays the music and effects through one Audio object, either handed in or its own. The first
 * Update sets the volumes and starts LoadSounds, which fills audioClips one clip per frame;
 * PlaySound and SwitchMusic read that map. Effects without an entry there are dropped, while music
 * is loaded on demand. The static click helpers go through Current, so callers need no controller
 * of their own, and no sound plays when there is none.
 */
#include "shell/SoundController.h"

#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/media/Audio.h"
#include "engine/widgets/Button.h"
#include "player/PlayerDatas.h"
#include "shell/GameManager.h"

namespace {

SoundController* lastAttached = nullptr;

// Two starts that are 0.1 s apart on a 1/60 s frame clock may differ from 0.1 by rounding.
constexpr double kGuardTolerance = 1e-6;

}  // namespace

SoundController::SoundController(engine::Audio* audio) : audio_(audio) {
    // audio_ is the pointer the rest of the class plays through; ownAudio_ only keeps a self-made
    // player alive.
    if (audio_ == nullptr) {
        ownAudio_ = std::make_unique<engine::Audio>();
        audio_ = ownAudio_.get();
    }
}

SoundController::~SoundController() {
    // The comparison keeps an older controller from clearing the pointer when a newer one has
    // attached since.
    if (lastAttached == this) lastAttached = nullptr;
}

SoundController* SoundController::Create(engine::Node& parent, engine::Audio* audio) {
    engine::Node* node = parent.CreateChild("SoundController");
    node->SetSizeDelta({0.0f, 0.0f});
    auto* controller = node->AddComponent<SoundController>(audio);
    if (GameManager::insta != nullptr) GameManager::insta->RegisterPanel(kPanelName, node, controller);
    return controller;
}

SoundController* SoundController::Current() {
    if (GameManager::insta != nullptr) {
        if (auto* registered = GameManager::insta->GetPanel<SoundController>(kPanelName)) return registered;
    }
    return lastAttached;
}

std::string SoundController::SoundPath(enSoundType sound) {
    return std::string(kSoundPathPrefix) + std::string(EnumName(sound));
}

void SoundController::OnAttach() { lastAttached = this; }

void SoundController::OnDetach() {
    // LoadSounds writes to this object's members, so it must not go on after the detach.
    loading_.Stop();
    if (lastAttached == this) lastAttached = nullptr;
}

void SoundController::Update(const engine::FrameTime&) {
    if (started_) return;
    started_ = true;
    RefreshVolume();
    loading_ = GetNode().StartRoutine(LoadSounds());
}

engine::Routine SoundController::LoadSounds() {
    for (const auto& member : EnumMembers<enSoundType>()) {
        co_await engine::EndOfFrame();
        audioClips[member.value] = audio_->LoadClip(SoundPath(member.value));
        // The menu music starts as soon as it is there.
        if (member.value == enSoundType::Yy001) SwitchMusic(enSoundType::Yy001);
    }
    loadingDone_ = true;
}

void SoundController::PlaySound(enSoundType sound, bool isCheckTimeSpace) {
    const double now = engine::Time::unscaledTime();
    if (isCheckTimeSpace) {
        const auto last = lastPlaySoundTimes.find(sound);
        // With 0.1 s the limit is about 0.099999 s: a repeat after 0.05 s is skipped, one after
        // six frames of 1/60 s plays.
        if (last != lastPlaySoundTimes.end() &&
            now - last->second < static_cast<double>(playSoundMinSpaceTime) - kGuardTolerance) {
            return;
        }
    }
    const auto clip = audioClips.find(sound);
    if (clip == audioClips.end()) return;
    audio_->PlayEffect(clip->second);
    // Only a real start is noted, so skipped repeats do not push the next allowed start further
    // back.
    lastPlaySoundTimes[sound] = now;
}

void SoundController::SwitchMusic(enSoundType sound) {
    auto clip = audioClips.find(sound);
    if (clip == audioClips.end()) {
        clip = audioClips.emplace(sound, audio_->LoadClip(SoundPath(sound))).first;
    }
    audio_->PlayMusic(clip->second);
}

void SoundController::RefreshVolume() {
    // The switches are copied at this moment, so a later change of the settings needs another
    // call.
    const PlayerSetData settings = PlayerDatas::playerSetData.value_or(PlayerSetData{});
    audio_->SetMusicVolume(settings.isMusicOpen ? 1.0f : 0.0f);
    audio_->SetEffectVolume(settings.isSoundOpen ? 1.0f : 0.0f);
}

void SoundController::PlayButtonSound(enSoundType sound) {
    if (SoundController* controller = Current()) controller->PlaySound(sound, true);
}

void SoundController::OnClick(engine::Button& button, std::function<void()> handler, enSoundType sound) {
    button.onClick.AddListener([handler = std::move(handler), sound] {
        PlayButtonSound(sound);
        if (handler) handler();
    });
}
