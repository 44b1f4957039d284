/*
 * Plays the light effect over a summon result. OnEnter starts a single routine that derives each
 * scale and rotation from the elapsed time and closes the screen at the end. A tap closes it
 * sooner, and OnExit stops the routine so that it does not call Close again later.
 */
#include "screens/summon/PreCallHeroAnimation.h"

#include <cmath>

#include "engine/Node.h"
#include "engine/Time.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(PreCallHeroAnimation)

void PreCallHeroAnimation::OnBind(engine::Binder& binder) {
    glow_ = binder.Child("Glow");
    ring_ = binder.Child("Ring");
    rays_ = binder.Child("Rays");
    binder.OnClick("Bk", [this] { OnBkClick(); }, engine::kSilentClick);
}

void PreCallHeroAnimation::OnEnter(const engine::ScreenArgs&) {
    play_.Stop();
    age_ = 0.0f;
    play_ = GetNode().StartRoutine(Play());
}

void PreCallHeroAnimation::OnExit() { play_.Stop(); }

engine::Routine PreCallHeroAnimation::Play() {
    const float start = static_cast<float>(engine::Time::time());
    for (;;) {
        age_ = static_cast<float>(engine::Time::time()) - start;
        if (age_ >= kLifeSeconds) break;
        const float pulse = 1.0f + 0.08f * std::sin(age_ * 6.0f);
        // Growth takes 0.6 s: at 0.3 s grow is 0.5 and the glow's scale 0.8.
        const float grow = std::min(1.0f, age_ / 0.6f);
        ring_->SetLocalScale({grow * pulse, grow * pulse});
        ring_->SetRotation(age_ * 40.0f);
        rays_->SetRotation(-age_ * 25.0f);
        glow_->SetLocalScale({0.6f + 0.4f * grow, 0.6f + 0.4f * grow});
        co_await engine::NextFrame();
    }
    Close();
}

void PreCallHeroAnimation::OnBkClick() {
    SoundController::PlayButtonSound();
    Close();
}
