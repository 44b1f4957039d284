#pragma once
// Music and sound effects over SDL_mixer.
//
// One music player (one clip at a time: play/switch, restart, loop flag, stop, volume) and one effects
// player (overlapping one-shots, one volume for all of them). Clips are named by resource path under
// the assets root ("Audio/Sounds/Cj001"); the file may be the path itself or the path with ".ogg",
// ".wav", ".mp3" or ".flac" appended. Loaded clips are cached; a missing file gives a clip that
// plays nothing.
//
// Without an audio device (SDL_AUDIODRIVER=dummy, no sound card, device open failure) the player runs
// on a silent backend that accepts every call. Both backends record what was asked, so callers and
// tests can check that "music X is playing" or "effect Y played twice".
// Only one player at a time opens the device (later ones run silent). Destroy the player before SDL is
// shut down (before the App).
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound by resource path. Shared by the cache and by whoever holds it.
class AudioClip {
public:
    const std::string& Path() const { return path_; }
    // The file that holds the sound; empty when no file was found.
    const std::string& File() const { return file_; }
    bool Exists() const { return !file_.empty(); }

private:
    friend class Audio;
    std::string path_;
    std::string file_;
    void* chunk_ = nullptr;  // decoded effect (Mix_Chunk), device backend only
    void* music_ = nullptr;  // streamed music (Mix_Music), device backend only
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

enum class AudioBackend {
    Auto,    // the device unless SDL_AUDIODRIVER is "dummy"; silent when the device cannot be opened
    Device,  // try the device even with the dummy driver (still silent when it cannot be opened)
    Silent,  // never open a device
};

struct AudioOptions {
    std::string assetsRoot;  // empty: the resource root in force (Resources::Root())
    AudioBackend backend = AudioBackend::Auto;
    int effectChannels = 32;  // grows on demand when all are busy
};

// One thing that was asked of the player, in order.
struct AudioRequest {
    enum class Kind : std::uint8_t { PlayMusic, RestartMusic, StopMusic, PlayEffect, MusicVolume, EffectVolume };
    Kind kind = Kind::PlayMusic;
    std::string path;    // clip path (empty for volume changes and stop)
    bool loop = false;   // music: looping
    float volume = 0;    // volume changes: the new volume
    bool found = false;  // the clip has a file
};

class Audio {
public:
    explicit Audio(AudioOptions options = {});
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // True when sounds reach a device; false on the silent backend.
    bool HasDevice() const { return device_; }
    const std::string& AssetsRoot() const { return root_; }

    // Loads (or takes from the cache) one clip: one call is one file, so a loading routine can take one
    // per frame. Never null; a missing file gives a clip with Exists() false. Paths that climb out of
    // the assets root ("..", absolute paths) are treated as missing.
    AudioClipPtr LoadClip(const std::string& path);
    // The cached clip, or null when it was never loaded.
    AudioClipPtr FindClip(const std::string& path) const;
    std::size_t CachedClipCount() const { return clips_.size(); }

    // Music: makes the clip the music clip and starts it from the beginning (also when it already plays).
    void PlayMusic(const AudioClipPtr& clip);
    void PlayMusic(const std::string& path) { PlayMusic(LoadClip(path)); }
    void RestartMusic();  // the current music clip from the beginning; nothing when there is none
    void StopMusic();
    // Looping (on by default) applies from the next start or restart.
    void SetMusicLoop(bool loop);
    bool MusicLoop() const { return musicLoop_; }
    void SetMusicVolume(float volume);  // 0..1; clamped
    float MusicVolume() const { return musicVolume_; }
    // Path of the music clip (also while stopped); empty when none was ever set.
    const std::string& MusicPath() const;
    // True from a start until StopMusic, or until a non-looping clip ended on the device.
    bool IsMusicPlaying() const;
    int MusicStartCount() const { return musicStarts_; }

    // Effects: one-shot that overlaps whatever plays.
    void PlayEffect(const AudioClipPtr& clip);
    void PlayEffect(const std::string& path) { PlayEffect(LoadClip(path)); }
    void SetEffectVolume(float volume);  // 0..1, applies at once to effects already playing
    float EffectVolume() const { return effectVolume_; }
    void StopEffects();
    // How often the effect with this path was asked to play (missing clips included).
    int EffectPlayCount(const std::string& path) const;

    // The most recent requests, oldest first (the last kRequestHistory of them).
    static constexpr std::size_t kRequestHistory = 512;
    const std::deque<AudioRequest>& Requests() const { return requests_; }
    void ClearRequests();

private:
    void Record(AudioRequest r);
    void StartMusicOnDevice();
    void FreeClip(AudioClip& clip);
    std::string ResolveFile(const std::string& path) const;

    std::string root_;
    bool device_ = false;
    bool subsystemStarted_ = false;
    int channels_ = 32;
    std::map<std::string, AudioClipPtr> clips_;
    AudioClipPtr music_;
    bool musicLoop_ = true;
    bool musicPlaying_ = false;
    int musicStarts_ = 0;
    float musicVolume_ = 1.0f;
    float effectVolume_ = 1.0f;
    std::map<std::string, int> effectCounts_;
    std::deque<AudioRequest> requests_;
};

}  // namespace engine
