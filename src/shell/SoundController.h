#pragma once
// The game's background music and sound effects: one music player and one effects player over the
// engine's Audio, every sound of enSoundType loaded at start (one per frame), a repeat guard that
// keeps an effect from starting twice within 0.1 s, and the player's music and sound switches.
//
// It sits on a node of its own (the loading routine runs there) and is registered with the game
// manager as "soundController". Screens reach it through SoundController::Current().
//
// Buttons: every button plays Cj001 before it does anything else. Wire a button with
//   SoundController::OnClick(button, [this] { OnSomethingClick(); });
// which adds one listener that plays the click sound (repeat guard on) and then runs the handler.
// The main hub's navigation buttons pass their own sound (Cj017) as the third argument.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class Audio;
class AudioClip;
class Button;
class Node;
}  // namespace engine

class SoundController : public engine::Component {
public:
    using enSoundType = ::enSoundType;
    static constexpr const char* kPanelName = "soundController";
    // Resource folder of the sounds; the clip of a sound is this prefix + its member name.
    static constexpr const char* kSoundPathPrefix = "Audio/Sounds/";

    // Plays through `audio` (not owned); without one it makes and owns its own player.
    explicit SoundController(engine::Audio* audio = nullptr);
    ~SoundController() override;
    SoundController(const SoundController&) = delete;

    // Makes a node "SoundController" under `parent` with a controller on it and registers it with the
    // game manager when there is one.
    static SoundController* Create(engine::Node& parent, engine::Audio* audio = nullptr);
    // The controller registered with the game manager, else the most recently attached one, else null.
    static SoundController* Current();

    // Plays an effect once on the effects player. With isCheckTimeSpace the sound is skipped when the same
    // sound started less than playSoundMinSpaceTime ago. A sound not loaded yet is skipped silently.
    void PlaySound(enSoundType sound, bool isCheckTimeSpace = true);
    // Makes the sound the music clip and starts it from the beginning. A sound the loading routine has not
    // reached yet is loaded on the spot.
    void SwitchMusic(enSoundType sound);
    // Music volume 1 when music is on, else 0; effects volume 1 when sounds are on, else 0 (player settings;
    // both on when the settings were never read).
    void RefreshVolume();

    // The ordinary click (Cj001 with the repeat guard) on the current controller, if any.
    static void PlayButtonSound(enSoundType sound = enSoundType::Cj001);
    // Adds a listener to the button that plays `sound` (repeat guard on) and then runs `handler`.
    static void OnClick(engine::Button& button, std::function<void()> handler,
                        enSoundType sound = enSoundType::Cj001);

    // The resource path of a sound ("Audio/Sounds/Cj001").
    static std::string SoundPath(enSoundType sound);

    bool IsLoaded(enSoundType sound) const { return audioClips.count(sound) != 0; }
    bool IsLoadingDone() const { return loadingDone_; }
    engine::Audio& GetAudio() { return *audio_; }

    // ---- engine hooks ----
    void OnAttach() override;
    void OnDetach() override;
    void Update(const engine::FrameTime& time) override;
    const char* TypeName() const override { return "SoundController"; }

    // Filled by the loading routine (also with an empty clip when a file is missing).
    std::map<enSoundType, std::shared_ptr<engine::AudioClip>> audioClips;
    // Unscaled engine time (seconds since launch) at which each effect last started.
    std::map<enSoundType, double> lastPlaySoundTimes;
    float playSoundMinSpaceTime = 0.1f;

private:
    engine::Routine LoadSounds();

    std::unique_ptr<engine::Audio> ownAudio_;
    engine::Audio* audio_ = nullptr;
    bool started_ = false;
    bool loadingDone_ = false;
    engine::RoutineHandle loading_;
};
