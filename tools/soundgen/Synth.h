#pragma once
// Placeholder sounds for the game, made from nothing but arithmetic: short effects (clicks, hits, a
// coin, a level-up fanfare, victory and defeat stingers ...) and two music loops with a melody over a
// bass line. The same build gives the same bytes every run; no random source but a fixed-seed
// generator is used.
//
// The files are 16-bit mono PCM WAV at 44.1 kHz and carry a marker (an INFO "ISFT" entry) so that a
// later run recognises its own files and never overwrites a real sound dropped in their place.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 44100;
// Written into every file. Change the number whenever a sound changes, so that existing files are
// made again (files of the same number are taken as up to date without synthesising them).
inline constexpr std::string_view kMarker = "frostknight soundgen 1";

// The sound names in the game's order (the members of its sound enumeration).
const std::vector<std::string>& SoundNames();
// True for the two music loops (their end joins their start without a gap or a click).
bool IsMusic(std::string_view name);

// Mono samples in [-1, 1]; empty for an unknown name.
std::vector<float> Synthesize(std::string_view name);

// A 16-bit PCM mono WAV file with the marker.
std::string EncodeWav(const std::vector<float>& samples, int sampleRate = kSampleRate);
// True when the bytes are a WAV file this generator made (any version of it).
bool IsGeneratedWav(const std::string& bytes);
// The marker of a generated file ("frostknight soundgen 1"), or "" for any other file.
std::string GeneratedMarker(const std::string& bytes);

struct WriteReport {
    int written = 0;    // new or changed files
    int unchanged = 0;  // already as they would be written
    int kept = 0;       // real sounds left alone
    int failed = 0;
    std::vector<std::string> lines;  // one per file that was not unchanged
};

// Writes "<dir>/<name>.wav" for every sound. A file of another kind with the same name (name, .ogg,
// .mp3, .flac) or a .wav this generator did not make is kept. A generated file of the current
// marker is left as it is unless `force`. Files are replaced atomically, so two builds may run this
// at the same time.
WriteReport WriteAll(const std::filesystem::path& dir, bool force = false);

}  // namespace soundgen
