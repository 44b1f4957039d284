#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PanelFixture.h"
#include "data/Enums.h"
#include "engine/media/Audio.h"
#include "soundgen/Synth.h"

namespace {

using panelstest::TempFolder;

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::uint32_t U32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

TEST(SoundGenTest, MakesASoundForEveryMemberOfTheGamesSoundList) {
    const auto members = EnumMembers<enSoundType>();
    ASSERT_EQ(soundgen::SoundNames().size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(soundgen::SoundNames()[i], members[i].name);
        EXPECT_EQ(soundgen::IsMusic(members[i].name),
                  members[i].value == enSoundType::Yy001 || members[i].value == enSoundType::Yy002);
    }
    EXPECT_TRUE(soundgen::Synthesize("NoSuchSound").empty());
}

TEST(SoundGenTest, OutputIsTheSameEveryRunAndStaysInRange) {
    for (const char* name : {"Cj001", "Cj012", "Cj015", "Jn_shj"}) {
        const auto a = soundgen::Synthesize(name);
        const auto b = soundgen::Synthesize(name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name;
        float peak = 0.0f;
        for (float v : a) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f) << name;
        EXPECT_LE(peak, 0.9f) << name;       // headroom: never clipped
        EXPECT_EQ(a.back(), 0.0f) << name;   // ends in silence, no click
        EXPECT_LT(a.size(), static_cast<std::size_t>(soundgen::kSampleRate * 3)) << name;  // a short effect
    }
}

TEST(SoundGenTest, TheWavHeaderDescribesSixteenBitMonoAndTheMarkerIsFound) {
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f};
    const std::string wav = soundgen::EncodeWav(samples);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(U32(wav, 24), 44100u);
    const std::size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(U32(wav, data + 4), samples.size() * 2);
    EXPECT_EQ(wav.size(), data + 8 + samples.size() * 2);
    // Little-endian samples: 1.0 and the out-of-range 2.0 are both full scale, -1.0 its negative.
    auto sample = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(wav[data + 8 + 2 * i]) |
                                         (static_cast<unsigned char>(wav[data + 9 + 2 * i]) << 8));
    };
    EXPECT_EQ(sample(0), 0);
    EXPECT_EQ(sample(1), 16384);
    EXPECT_EQ(sample(2), -16384);
    EXPECT_EQ(sample(3), 32767);
    EXPECT_EQ(sample(4), -32767);
    EXPECT_EQ(sample(5), 32767);
    EXPECT_TRUE(soundgen::IsGeneratedWav(wav));
    EXPECT_EQ(soundgen::GeneratedMarker(wav), soundgen::kMarker);
    // A plain WAV of someone else's making is not ours.
    std::string plain = wav;
    plain.replace(plain.find("frostknight"), 11, "othermakers");
    EXPECT_FALSE(soundgen::IsGeneratedWav(plain));
    EXPECT_FALSE(soundgen::IsGeneratedWav("RIFF"));
    EXPECT_FALSE(soundgen::IsGeneratedWav(std::string("RIFF\xFF\xFF\xFF\x7FWAVELIST\xFF\xFF\xFF\x7F", 20)));
}

TEST(SoundGenTest, RealSoundsDroppedInAreKeptAndMissingOnesComeBack) {
    TempFolder dir;
    // A real recording as .ogg, and a .wav someone else made.
    Write(dir.Path() / "Cj003.ogg", "OggS-not-really");
    Write(dir.Path() / "Cj012.wav", "RIFF....WAVEfmt a real coin");
    soundgen::WriteReport first = soundgen::WriteAll(dir.Path());
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.kept, 2);
    EXPECT_EQ(first.written, 22);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Cj003.wav"));
    EXPECT_EQ(Read(dir.Path() / "Cj012.wav"), "RIFF....WAVEfmt a real coin");
    EXPECT_EQ(Read(dir.Path() / "Cj001.wav"), soundgen::EncodeWav(soundgen::Synthesize("Cj001")));

    // A second run changes nothing; a deleted sound is made again; no temporary files are left.
    std::filesystem::remove(dir.Path() / "Cj001.wav");
    soundgen::WriteReport second = soundgen::WriteAll(dir.Path());
    EXPECT_EQ(second.written, 1);
    EXPECT_EQ(second.unchanged, 21);
    EXPECT_EQ(second.kept, 2);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().extension(), ".tmp");
        ++files;
    }
    EXPECT_EQ(files, 24);

    // The game's player finds them under the sounds' resource paths; the real .ogg wins over nothing.
    engine::Audio audio(engine::AudioOptions{dir.Path().parent_path().string(), engine::AudioBackend::Silent, 2});
    const std::string folder = dir.Path().filename().string() + "/";
    EXPECT_TRUE(audio.LoadClip(folder + "Yy001")->Exists());
    EXPECT_EQ(audio.LoadClip(folder + "Cj003")->File(), (dir.Path() / "Cj003.ogg").string());
}

TEST(SoundGenTest, TheMusicLoopsJoinWithoutAJump) {
    const auto loop = soundgen::Synthesize("Yy002");
    ASSERT_GT(loop.size(), static_cast<std::size_t>(soundgen::kSampleRate * 8));
    // The step from the last sample to the first is no larger than the steps inside the loop.
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < loop.size(); ++i) largestStep = std::max(largestStep, std::fabs(loop[i] - loop[i - 1]));
    EXPECT_LE(std::fabs(loop.front() - loop.back()), largestStep);
    EXPECT_NE(loop.front(), 0.0f);  // the ringing end of the loop carries over into its start
}

}  // namespace
