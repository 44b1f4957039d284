/*
 * Checks music and effect playback by reading back the player's request log, counters and state,
 * since no sound can be heard in a test. Small WAV files are generated into a temporary folder for
 * each parameterised test, which runs once with the silent backend and once with a device backend.
 * Missing files are part of the contract: they yield clips that do not exist but are still logged
 * and counted. The plain tests at the end cover the log's size limit and who gets hold of the
 * device.
 */
#include "engine/media/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/TempDir.h"

namespace {

using engine::Audio;
using engine::AudioBackend;
using engine::AudioOptions;
using engine::AudioRequest;

// A short 16-bit mono PCM WAV file: a sine of `ms` milliseconds.
std::string MakeWav(int ms) {
    const std::uint32_t rate = 22050;
    // Whole-number division drops a partial sample: 30 ms gives 22050 × 30 / 1000 = 661 samples,
    // or 1322 data bytes.
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(ms) / 1000;
    std::string data;
    for (std::uint32_t i = 0; i < samples; ++i) {
        // The peak of 8000 is well inside the 16-bit range, so the cast cannot overflow.
        const auto v = static_cast<std::int16_t>(8000.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / rate));
        // WAV samples are little-endian. Writing the low byte first by hand gives the same file on
        // a host of either byte order.
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the whole fmt chunk and 8
    // for the data header make 36, plus the samples.
    std::string wav = "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVE";
    // Fields in order: chunk length, PCM format, one channel, sample rate, bytes per second, bytes
    // per sample frame and bits per sample. Bytes per second is rate × 2 because a mono 16-bit
    // frame takes two bytes, and it must change with the format.
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    wav += "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    return wav;
}

// Gives each test its own temporary asset folder, and the parameter selects the backend.
class AudioTest : public ::testing::TestWithParam<AudioBackend> {
protected:
    void SetUp() override {
        dir_.Write("Audio/Sounds/Cj001.wav", MakeWav(30));
        dir_.Write("Audio/Sounds/Yy001.wav", MakeWav(200));
        dir_.Write("Audio/Sounds/Yy002.wav", MakeWav(200));
        // Lies beside the Audio folder, so it is inside the root used by Options but outside the
        // narrower root of the path test.
        dir_.Write("secret.wav", MakeWav(10));
    }
    // The root contains a ".." segment and still names the temporary folder, so lookups must cope
    // with a root that is not in its simplest form. The last value gives two effect channels.
    AudioOptions Options() const { return AudioOptions{dir_.Str() + "/Audio/..", GetParam(), 2}; }
    fktest::TempDir dir_;
};

// Silent backend and the (dummy) device behave the same to the caller.
INSTANTIATE_TEST_SUITE_P(Backends, AudioTest, ::testing::Values(AudioBackend::Silent, AudioBackend::Device));

TEST_P(AudioTest, ClipsAreFoundByPathWithOrWithoutExtensionAndCached) {
    Audio audio(Options());
    auto clip = audio.LoadClip("Audio/Sounds/Cj001");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->Exists());
    EXPECT_EQ(audio.LoadClip("Audio/Sounds/Cj001"), clip);
    EXPECT_TRUE(audio.LoadClip("Audio/Sounds/Cj001.wav")->Exists());
    // A missing file yields a clip object rather than null, and that object is cached like the
    // others.
    auto missing = audio.LoadClip("Audio/Sounds/Cj011");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(audio.FindClip("Audio/Sounds/Cj011"), missing);
    // FindClip only looks in the cache. It returns null for a path not loaded before and adds no
    // entry, as the count below confirms.
    EXPECT_EQ(audio.FindClip("Audio/Sounds/Cj002"), nullptr);
    // The entries are "Cj001", "Cj001.wav" and the missing "Cj011": the spelling with an extension
    // is cached separately.
    EXPECT_EQ(audio.CachedClipCount(), 3u);
}

TEST_P(AudioTest, PathsOutsideTheAssetsRootAreMissing) {
    Audio audio(AudioOptions{dir_.Str() + "/Audio", GetParam(), 2});
    // The file exists on disk in all three spellings: a leading "..", a climb after a valid
    // folder, and an absolute path. Each must come back as missing because it lies outside the
    // root.
    EXPECT_FALSE(audio.LoadClip("../secret")->Exists());
    EXPECT_FALSE(audio.LoadClip("Sounds/../../secret")->Exists());
    EXPECT_FALSE(audio.LoadClip((dir_.Path() / "secret").string())->Exists());
    EXPECT_TRUE(audio.LoadClip("Sounds/Cj001")->Exists());
}

TEST_P(AudioTest, MusicSwitchRestartLoopAndStop) {
    Audio audio(Options());
    EXPECT_FALSE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.MusicPath(), "");
    audio.RestartMusic();  // nothing to restart
    EXPECT_FALSE(audio.IsMusicPlaying());

    audio.PlayMusic("Audio/Sounds/Yy001");
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.MusicPath(), "Audio/Sounds/Yy001");
    audio.PlayMusic("Audio/Sounds/Yy002");  // switch
    EXPECT_EQ(audio.MusicPath(), "Audio/Sounds/Yy002");
    audio.PlayMusic("Audio/Sounds/Yy002");  // the same clip starts again from the beginning
    audio.RestartMusic();
    // Two different clips, the repeat of the second and one restart make four starts. The restart
    // with no music did not count.
    EXPECT_EQ(audio.MusicStartCount(), 4);
    audio.SetMusicLoop(false);
    audio.RestartMusic();
    audio.StopMusic();
    EXPECT_FALSE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.MusicPath(), "Audio/Sounds/Yy002");  // stays the music clip

    using K = AudioRequest::Kind;
    const auto& r = audio.Requests();
    // Three plays, two restarts and one stop. The early restart without music and SetMusicLoop
    // leave no entry; the loop change shows only in the restart that follows it.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].kind, K::PlayMusic);
    EXPECT_EQ(r[0].path, "Audio/Sounds/Yy001");
    EXPECT_TRUE(r[0].loop);
    EXPECT_EQ(r[1].path, "Audio/Sounds/Yy002");
    EXPECT_EQ(r[2].kind, K::PlayMusic);
    EXPECT_EQ(r[3].kind, K::RestartMusic);
    EXPECT_EQ(r[4].kind, K::RestartMusic);
    EXPECT_FALSE(r[4].loop);
    EXPECT_EQ(r[5].kind, K::StopMusic);
}

TEST_P(AudioTest, MissingMusicStillCountsAsTheMusicClip) {
    Audio audio(Options());
    // Volume changes are logged too, so the check on the log below reads the last entry and not
    // the first.
    audio.SetMusicVolume(0.0f);
    audio.PlayMusic("Audio/Sounds/NoSuchMusic");
    EXPECT_TRUE(audio.IsMusicPlaying());
    EXPECT_EQ(audio.MusicPath(), "Audio/Sounds/NoSuchMusic");
    EXPECT_FALSE(audio.Requests().back().found);
}

TEST_P(AudioTest, EffectsOverlapAndAreCounted) {
    Audio audio(Options());  // two channels: the third overlapping effect needs more
    auto click = audio.LoadClip("Audio/Sounds/Cj001");
    // Five plays exceed the two channels. The count follows what was asked for, by path, whether
    // or not a channel was free.
    for (int i = 0; i < 5; ++i) audio.PlayEffect(click);
    audio.PlayEffect("Audio/Sounds/Cj011");  // missing: asked for, plays nothing
    EXPECT_EQ(audio.EffectPlayCount("Audio/Sounds/Cj001"), 5);
    EXPECT_EQ(audio.EffectPlayCount("Audio/Sounds/Cj011"), 1);
    EXPECT_EQ(audio.EffectPlayCount("Audio/Sounds/Cj002"), 0);
    EXPECT_EQ(audio.Requests().back().kind, AudioRequest::Kind::PlayEffect);
    EXPECT_FALSE(audio.Requests().back().found);
    audio.StopEffects();
    audio.ClearRequests();
    EXPECT_TRUE(audio.Requests().empty());
    // Clearing the log also resets the play counts.
    EXPECT_EQ(audio.EffectPlayCount("Audio/Sounds/Cj001"), 0);
}

TEST_P(AudioTest, VolumesAreClampedAndRecorded) {
    Audio audio(Options());
    audio.SetMusicVolume(2.0f);
    EXPECT_EQ(audio.MusicVolume(), 1.0f);
    audio.SetEffectVolume(-1.0f);
    EXPECT_EQ(audio.EffectVolume(), 0.0f);
    audio.PlayEffect("Audio/Sounds/Cj001");  // plays silently
    const auto& r = audio.Requests();
    // Both volume changes were logged before the effect, so the effect is entry 2 and carries the
    // clamped volume 0.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, AudioRequest::Kind::MusicVolume);
    EXPECT_EQ(r[1].kind, AudioRequest::Kind::EffectVolume);
    EXPECT_EQ(r[2].volume, 0.0f);
}

TEST(Audio, HistoryIsBounded) {
    Audio audio(AudioOptions{"/nonexistent", AudioBackend::Silent, 4});
    // Goes ten past the limit. The log stays at its bound while the play count keeps rising, so
    // the count cannot be derived from the stored entries.
    for (std::size_t i = 0; i < Audio::kRequestHistory + 10; ++i) audio.PlayEffect("Audio/Sounds/Ptgj");
    EXPECT_EQ(audio.Requests().size(), Audio::kRequestHistory);
    EXPECT_EQ(audio.EffectPlayCount("Audio/Sounds/Ptgj"), static_cast<int>(Audio::kRequestHistory + 10));
}

TEST(Audio, AutoBackendIsSilentWithTheDummyDriver) {
    // The test environment runs with SDL_AUDIODRIVER=dummy.
    Audio audio(AudioOptions{"/nonexistent", AudioBackend::Auto, 4});
    // No device is held, yet the music state below is tracked as usual.
    EXPECT_FALSE(audio.HasDevice());
    audio.PlayMusic("Audio/Sounds/Yy001");
    EXPECT_TRUE(audio.IsMusicPlaying());
}

TEST(Audio, OnlyOnePlayerOwnsTheDevice) {
    Audio first(AudioOptions{"/nonexistent", AudioBackend::Device, 4});
    EXPECT_TRUE(first.HasDevice());  // the dummy driver opens, so the mixer path runs in these tests
    Audio second(AudioOptions{"/nonexistent", AudioBackend::Device, 4});
    // Both players are alive at this point. The check rules out two owners at once without fixing
    // which of the two holds the device.
    EXPECT_FALSE(first.HasDevice() && second.HasDevice());
}

}  // namespace
