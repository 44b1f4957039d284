/*
 * Tests the sound controller through the panel fixture, reading results back from the audio
 * object's play counts, paths and volumes. Clips load one per frame, so a test that needs them
 * calls LoadAllSounds first; a request for a clip that is not loaded yet is dropped, not queued.
 * Frames moves the game on, and Clicks tells how often the click sound has started so far.
 */
#include <gtest/gtest.h>

#include <string>

#include "PanelFixture.h"
#include "engine/Time.h"
#include "engine/media/Audio.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

namespace {

using panelstest::PanelTest;

class SoundControllerTest : public PanelTest {
protected:
    SoundController& Sound() { return *panels.soundController; }
};

TEST_F(SoundControllerTest, LoadsOneSoundPerFrameAndStartsTheMenuMusicOnTheFifth) {
    EXPECT_FALSE(Sound().IsLoaded(enSoundType::Jn_buff));
    for (int frame = 1; frame <= 4; ++frame) {
        Frames(1);
        EXPECT_EQ(Sound().audioClips.size(), static_cast<std::size_t>(frame));
        EXPECT_FALSE(audio->IsMusicPlaying()) << "frame " << frame;
    }
    Frames(1);
    // The frame that loads Yy001 also starts it as music; the test itself never asks for it.
    EXPECT_TRUE(Sound().IsLoaded(enSoundType::Yy001));
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->MusicPath(), "Audio/Sounds/Yy001");
    LoadAllSounds();
    EXPECT_EQ(Sound().audioClips.size(), 24u);
    EXPECT_EQ(Sound().audioClips.at(enSoundType::Cj018)->Path(), "Audio/Sounds/Cj018");
}

TEST_F(SoundControllerTest, AnEffectAskedForBeforeItIsLoadedIsSkipped) {
    Frames(1);  // only Jn_buff is loaded
    // The request is neither played now nor remembered: after loading, the count goes from 0 to 1
    // through the second request alone.
    Sound().PlaySound(enSoundType::Cj001, true);
    EXPECT_EQ(Clicks(), 0);
    LoadAllSounds();
    Sound().PlaySound(enSoundType::Cj001, true);  // the skipped request left no guard behind
    EXPECT_EQ(Clicks(), 1);
}

// Two clicks on a button `gapFrames` frames of 1/60 s apart.
class SoundGuardTest : public SoundControllerTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SoundGuardTest, TheSameEffectStartsAtMostOnceInATenthOfASecond) {
    const auto [gapFrames, expectedSounds] = GetParam();
    LoadAllSounds();
    engine::Node* node = app->Root().CreateChild("AnyButton");
    node->SetSizeDelta({200, 80});
    node->AddComponent<engine::Image>();
    int handled = 0;
    // OnClick is given both the button and the handler, so the sound and the handler hang on the
    // same click and can be counted separately.
    SoundController::OnClick(*node->AddComponent<engine::Button>(), [&handled] { ++handled; });

    ASSERT_TRUE(app->TapPath("AnyButton"));  // press and release: two frames
    // The first tap has already used two frames of the gap. A gap of 2 adds none here and a gap of
    // 6 adds four, so the gap runs between the same moments of both taps.
    Frames(gapFrames - 2);
    ASSERT_TRUE(app->TapPath("AnyButton"));
    EXPECT_EQ(handled, 2);  // the guard holds back the sound only, never the button
    EXPECT_EQ(Clicks(), expectedSounds) << gapFrames << " frames apart";
}

// The limit lies between 5 and 6 frames: 5/60 s is about 0.083 s and the second sound is held
// back, 6/60 s is 0.1 s and it plays.
INSTANTIATE_TEST_SUITE_P(Gaps, SoundGuardTest,
                         ::testing::Values(std::pair{2, 1}, std::pair{5, 1}, std::pair{6, 2}, std::pair{9, 2}));

TEST_F(SoundControllerTest, TheGuardIsPerSoundAndCanBeSkipped) {
    LoadAllSounds();
    Sound().PlaySound(enSoundType::Cj001, true);
    Sound().PlaySound(enSoundType::Cj012, true);  // another sound is not held back
    Sound().PlaySound(enSoundType::Cj001, false);  // without the guard it always plays
    Sound().PlaySound(enSoundType::Cj001, true);
    // The first and the unguarded third request play Cj001, the fourth is held back because no
    // time has passed, and Cj012 does not count as a click.
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(audio->EffectPlayCount("Audio/Sounds/Cj012"), 1);
}

TEST_F(SoundControllerTest, TheGuardRunsOnRealTimeSoAFrozenBattleStillClicks) {
    LoadAllSounds();
    // Scaled time now stands still. Six frames still make 0.1 s of real time, so the second click
    // gets through.
    engine::Time::SetTimeScale(0.0f);
    Sound().PlaySound(enSoundType::Cj001, true);
    Frames(6);
    Sound().PlaySound(enSoundType::Cj001, true);
    // The time scale is shared by the whole process, so it goes back to 1 before the next test.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(Clicks(), 2);
}

TEST_F(SoundControllerTest, WithMusicOffTheMenuMusicStartsSilentlyAndIsHeardOnceSwitchedOn) {
    // Must be set before loading, because the music starts during it and takes its volume from
    // this setting.
    PlayerDatas::playerSetData->isMusicOpen = false;
    LoadAllSounds();
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->MusicPath(), "Audio/Sounds/Yy001");
    EXPECT_EQ(audio->MusicVolume(), 0.0f);
    EXPECT_EQ(audio->EffectVolume(), 1.0f);
    PlayerDatas::playerSetData->isMusicOpen = true;
    PlayerDatas::playerSetData->isSoundOpen = false;
    // Carries both changed settings over to the audio: music goes from 0 to 1 and effects from 1
    // to 0, without restarting the clip.
    Sound().RefreshVolume();
    EXPECT_EQ(audio->MusicVolume(), 1.0f);
    EXPECT_EQ(audio->EffectVolume(), 0.0f);
    // Effects still "play" with the sound off, so switching it on is heard at once.
    Sound().PlaySound(enSoundType::Cj001, true);
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(SoundControllerTest, SwitchMusicStartsTheClipFromTheBeginning) {
    LoadAllSounds();
    // Loading has already started the menu music, so only the difference from here on is checked:
    // three switches, three starts.
    const int starts = audio->MusicStartCount();
    Sound().SwitchMusic(enSoundType::Yy002);
    EXPECT_EQ(audio->MusicPath(), "Audio/Sounds/Yy002");
    Sound().SwitchMusic(enSoundType::Yy001);
    Sound().SwitchMusic(enSoundType::Yy001);  // again: restarts
    EXPECT_EQ(audio->MusicPath(), "Audio/Sounds/Yy001");
    EXPECT_EQ(audio->MusicStartCount(), starts + 3);
}

TEST_F(SoundControllerTest, PanelButtonsPlayTheClickFirst) {
    LoadAllSounds();
    int order = 0;
    // Starting at -1 tells a handler that never ran from one that ran before any click sound,
    // which would store 0.
    int clicksSeenByHandler = -1;
    panels.selectPanel->ShowPanel("问题", "确  定", [&](int) { clicksSeenByHandler = Clicks(); ++order; }, false);
    ASSERT_TRUE(app->TapPath("SelectPanel/Window/Buttons/Button0"));
    EXPECT_EQ(order, 1);
    EXPECT_EQ(clicksSeenByHandler, 1);
}

}  // namespace
