/*
 * Plays one music track and overlapping one-shot effects through SDL_mixer, and logs play, stop
 * and volume requests even when no device is open. The constructor decides once whether this
 * player owns the device; later methods test device_ and otherwise update just the bookkeeping.
 * LoadClip turns a path into a cached clip, and playback opens the SDL_mixer handles that were not
 * made at load time. Clips hold raw handles, so the destructor stops playback, frees them and then
 * closes the mixer, in that order.
 */
#include "engine/media/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {

// SDL_mixer has one device per process: only one player opens it at a time.
int g_deviceOwners = 0;

// Effects up to this size are decoded when loaded; longer clips (music) only when played as effects.
constexpr std::uintmax_t kEagerDecodeBytes = 4u * 1024u * 1024u;

// Compares whole path components with "..", so "Audio/../x" is refused while "Audio/a..b" passes.
// The colon test covers drive prefixes such as "C:", and an embedded NUL would cut the name short
// once it is passed on as a C string.
bool SafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.find('\0') != std::string::npos || path.find(':') != std::string::npos) return false;
    std::filesystem::path p(path);
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

// Maps 0..1 onto SDL_mixer's 0..128 scale with rounding: 0.5 gives 64, and 1.7 is clamped to 128.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

Audio::Audio(AudioOptions options) : root_(std::move(options.assetsRoot)), channels_(options.effectChannels) {
    if (root_.empty()) root_ = Resources::Root();
    if (channels_ < 1) channels_ = 1;
    // The early returns leave device_ false, which is the whole silent backend. The root is
    // settled first because clips are resolved against it there too.
    if (options.backend == AudioBackend::Silent) return;
    if (options.backend == AudioBackend::Auto) {
        const char* driver = SDL_getenv("SDL_AUDIODRIVER");
        if (driver != nullptr && std::strcmp(driver, "dummy") == 0) return;
    }
    if (g_deviceOwners > 0) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log(std::string("no audio device, sound is off: ") + SDL_GetError());
        return;
    }
    subsystemStarted_ = true;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    // Stereo at 44100 Hz with 1024-frame buffers, about 23 ms of sound per buffer.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log(std::string("audio device could not be opened, sound is off: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The subsystem was just shut down here, so the flag is cleared to keep the destructor
        // from quitting it a second time.
        subsystemStarted_ = false;
        return;
    }
    device_ = true;
    ++g_deviceOwners;
    Mix_AllocateChannels(channels_);
    Mix_Volume(-1, MixVolume(effectVolume_));
    Mix_VolumeMusic(MixVolume(musicVolume_));
}

Audio::~Audio() {
    if (device_) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
    // Handles are freed while the mixer is still open. Callers may hold a clip longer than the
    // player; they keep its path and file, but the handles are null by then.
    for (auto& [path, clip] : clips_) FreeClip(*clip);
    // The music clip is usually in the cache as well. FreeClip nulls the handles, so this second
    // call does nothing then; it matters for a clip that did not come from this cache.
    if (music_) FreeClip(*music_);
    if (device_) {
        Mix_CloseAudio();
        Mix_Quit();
        --g_deviceOwners;
    }
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::FreeClip(AudioClip& clip) {
    if (clip.chunk_ != nullptr) Mix_FreeChunk(static_cast<Mix_Chunk*>(clip.chunk_));
    if (clip.music_ != nullptr) Mix_FreeMusic(static_cast<Mix_Music*>(clip.music_));
    clip.chunk_ = nullptr;
    clip.music_ = nullptr;
}

std::string Audio::ResolveFile(const std::string& path) const {
    if (!SafeRelativePath(path)) return {};
    static const char* const kExtensions[] = {"", ".ogg", ".wav", ".mp3", ".flac"};
    std::error_code ec;
    // The first match wins: the path as given, then .ogg before .wav, .mp3 and .flac. The
    // error_code overload makes a failed lookup count as "not a file" instead of throwing.
    for (const char* ext : kExtensions) {
        std::filesystem::path file = std::filesystem::path(root_) / (path + ext);
        if (std::filesystem::is_regular_file(file, ec)) return file.string();
    }
    return {};
}

AudioClipPtr Audio::LoadClip(const std::string& path) {
    // Missing files are cached as well, so a file that appears after the first lookup is not
    // noticed by this player.
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    auto clip = std::make_shared<AudioClip>();
    clip->path_ = path;
    clip->file_ = ResolveFile(path);
    if (device_ && clip->Exists()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(clip->file_, ec);
        if (!ec && size <= kEagerDecodeBytes) {
            clip->chunk_ = Mix_LoadWAV(clip->file_.c_str());
            if (clip->chunk_ == nullptr) LogError("sound could not be decoded: " + clip->file_ + " (" + Mix_GetError() + ")");
        }
    }
    clips_.emplace(path, clip);
    return clip;
}

AudioClipPtr Audio::FindClip(const std::string& path) const {
    auto it = clips_.find(path);
    return it == clips_.end() ? nullptr : it->second;
}

void Audio::Record(AudioRequest r) {
    requests_.push_back(std::move(r));
    while (requests_.size() > kRequestHistory) requests_.pop_front();
}

void Audio::ClearRequests() {
    requests_.clear();
    // Effect counts are reset with the log, but musicStarts_ keeps counting.
    effectCounts_.clear();
}

const std::string& Audio::MusicPath() const {
    // A static empty string, so that the returned reference stays valid when there is no music
    // clip.
    static const std::string kNone;
    return music_ ? music_->Path() : kNone;
}

void Audio::StartMusicOnDevice() {
    if (!device_ || !music_ || !music_->Exists()) return;
    if (music_->music_ == nullptr) {
        music_->music_ = Mix_LoadMUS(music_->file_.c_str());
        if (music_->music_ == nullptr) {
            LogError("music could not be decoded: " + music_->file_ + " (" + Mix_GetError() + ")");
            return;
        }
    }
    Mix_HaltMusic();
    // For music, -1 repeats without end and 1 plays once. The flag is read here, which is why
    // SetMusicLoop has no effect on a track already running.
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music_->music_), musicLoop_ ? -1 : 1) != 0) {
        LogError("music could not be played: " + music_->file_ + " (" + Mix_GetError() + ")");
    }
    Mix_VolumeMusic(MixVolume(musicVolume_));
}

void Audio::PlayMusic(const AudioClipPtr& clip) {
    if (!clip) return;
    music_ = clip;
    musicPlaying_ = true;
    ++musicStarts_;
    Record({AudioRequest::Kind::PlayMusic, clip->Path(), musicLoop_, 0, clip->Exists()});
    StartMusicOnDevice();
}

void Audio::RestartMusic() {
    if (!music_) return;
    musicPlaying_ = true;
    ++musicStarts_;
    Record({AudioRequest::Kind::RestartMusic, music_->Path(), musicLoop_, 0, music_->Exists()});
    StartMusicOnDevice();
}

void Audio::StopMusic() {
    musicPlaying_ = false;
    // music_ stays set after a stop, so the record can name the clip and RestartMusic can start it
    // again.
    Record({AudioRequest::Kind::StopMusic, MusicPath(), musicLoop_, 0, music_ && music_->Exists()});
    if (device_) Mix_HaltMusic();
}

void Audio::SetMusicLoop(bool loop) {
    if (loop == musicLoop_) return;
    musicLoop_ = loop;
}

bool Audio::IsMusicPlaying() const {
    if (!musicPlaying_) return false;
    // The device is asked just for a non-looping track with an open handle. Otherwise the flag
    // decides, so on the silent backend a one-shot track counts as playing until StopMusic.
    if (device_ && music_ && music_->music_ != nullptr && !musicLoop_) return Mix_PlayingMusic() != 0;
    return true;
}

void Audio::SetMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    Record({AudioRequest::Kind::MusicVolume, {}, musicLoop_, musicVolume_, false});
    if (device_) Mix_VolumeMusic(MixVolume(musicVolume_));
}

void Audio::PlayEffect(const AudioClipPtr& clip) {
    if (!clip) return;
    // Counted before the file and device checks, so missing clips and silent players are included.
    ++effectCounts_[clip->Path()];
    Record({AudioRequest::Kind::PlayEffect, clip->Path(), false, effectVolume_, clip->Exists()});
    if (!device_ || !clip->Exists()) return;
    // Clips above the eager limit arrive here undecoded; the first play decodes them and keeps the
    // result for later plays.
    if (clip->chunk_ == nullptr) {
        clip->chunk_ = Mix_LoadWAV(clip->file_.c_str());
        if (clip->chunk_ == nullptr) return;
    }
    auto* chunk = static_cast<Mix_Chunk*>(clip->chunk_);
    if (Mix_PlayChannel(-1, chunk, 0) < 0 && channels_ < 256) {
        // Every channel is busy: open more rather than drop the sound.
        channels_ = std::min(256, channels_ * 2);
        Mix_AllocateChannels(channels_);
        // Newly allocated channels start at full volume, so the effect volume is applied again
        // before the retry. Growth goes 32, 64, 128, 256; with 256 busy channels the sound is
        // dropped.
        Mix_Volume(-1, MixVolume(effectVolume_));
        Mix_PlayChannel(-1, chunk, 0);
    }
}

void Audio::SetEffectVolume(float volume) {
    effectVolume_ = std::clamp(volume, 0.0f, 1.0f);
    Record({AudioRequest::Kind::EffectVolume, {}, false, effectVolume_, false});
    if (device_) Mix_Volume(-1, MixVolume(effectVolume_));
}

void Audio::StopEffects() {
    if (device_) Mix_HaltChannel(-1);
}

int Audio::EffectPlayCount(const std::string& path) const {
    auto it = effectCounts_.find(path);
    return it == effectCounts_.end() ? 0 : it->second;
}

}  // namespace engine
