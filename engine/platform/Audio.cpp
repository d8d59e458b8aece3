#include "engine/platform/Audio.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <vector>

namespace pm {
namespace {

// Which source owns each mixer channel, so a finished channel reused later is not stopped by accident.
std::vector<uint64_t> g_channelOwner;
std::vector<int> g_channelVolume;
uint64_t g_nextSourceId = 1;
// The source whose stream the music player plays, and its volume.
uint64_t g_musicOwner = 0;
int g_musicVolume = MIX_MAX_VOLUME;

class MixerSource final : public AudioSource {
public:
    MixerSource(int channel, uint64_t id) : _channel(channel), _id(id) {}
    void Stop() override {
        if (IsPlaying()) Mix_HaltChannel(_channel);
    }
    bool IsPlaying() const override {
        return _channel >= 0 && static_cast<size_t>(_channel) < g_channelOwner.size() &&
               g_channelOwner[static_cast<size_t>(_channel)] == _id && Mix_Playing(_channel);
    }

private:
    int _channel;
    uint64_t _id;
};

class MusicSource final : public AudioSource {
public:
    explicit MusicSource(uint64_t id) : _id(id) {}
    void Stop() override {
        if (IsPlaying()) Mix_HaltMusic();
    }
    bool IsPlaying() const override { return g_musicOwner == _id && Mix_PlayingMusic(); }

private:
    uint64_t _id;
};

class SilentSource final : public AudioSource {
public:
    void Stop() override {}
    bool IsPlaying() const override { return false; }
};

bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

AudioClip::AudioClip(std::string key, Mix_Chunk* chunk, double lengthSeconds)
    : _key(std::move(key)), _chunk(chunk), _length(lengthSeconds) {}

AudioClip::AudioClip(std::string key, Mix_Music* music, double lengthSeconds)
    : _key(std::move(key)), _music(music), _length(lengthSeconds) {}

AudioClip::~AudioClip() {
    if (_chunk) Mix_FreeChunk(_chunk);
    if (_music) Mix_FreeMusic(_music);  // halts it first when it plays
}

Audio::Audio(bool audible) {
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (audible) {
        _open = OpenMixer();
        _audible = _open;
        if (!_open) Log::Error("Audio device unavailable ({}); playing silently", SDL_GetError());
    }
    if (!_open) {
        // No device: SDL's dummy driver still decodes clips, so every length stays right.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        _open = OpenMixer();
        if (!_open) Log::Error("Silent audio unavailable ({}); clip lengths read as 0", SDL_GetError());
    }
    if (_open) {
        Uint16 format = 0;
        Mix_QuerySpec(&_frequency, &format, &_channels);
        _bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
        Mix_AllocateChannels(32);
        g_channelOwner.assign(32, 0);
        g_channelVolume.assign(32, MIX_MAX_VOLUME);
    }
}

Audio::~Audio() {
    if (_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    Mix_Quit();
}

std::shared_ptr<AudioClip> Audio::Load(const std::string& key, const std::filesystem::path& file) {
    if (!_open) return std::make_shared<AudioClip>(key, static_cast<Mix_Chunk*>(nullptr), 0.0);
    // Asking the stream for its length reads headers only; a long sound is never decoded whole.
    if (Mix_Music* music = Mix_LoadMUS(file.c_str())) {
        double length = Mix_MusicDuration(music);
        if (length > kStreamAboveSeconds) return std::make_shared<AudioClip>(key, music, length);
        Mix_FreeMusic(music);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) throw std::runtime_error("cannot load sound " + file.string() + ": " + Mix_GetError());
    double length = static_cast<double>(chunk->alen) / (_frequency * _channels * _bytesPerSample);
    return std::make_shared<AudioClip>(key, chunk, length);
}

std::shared_ptr<AudioSource> Audio::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!_open || !_audible || !clip) return std::make_shared<SilentSource>();
    if (clip->Music()) {
        if (Mix_PlayMusic(clip->Music(), loop ? -1 : 1) != 0) return std::make_shared<SilentSource>();
        g_musicOwner = g_nextSourceId++;
        g_musicVolume = static_cast<int>(volume * MIX_MAX_VOLUME);
        Mix_VolumeMusic(_muted ? 0 : g_musicVolume);
        return std::make_shared<MusicSource>(g_musicOwner);
    }
    if (!clip->Chunk()) return std::make_shared<SilentSource>();
    int channel = Mix_PlayChannel(-1, clip->Chunk(), loop ? -1 : 0);
    if (channel < 0) return std::make_shared<SilentSource>();
    auto slot = static_cast<size_t>(channel);
    if (slot >= g_channelOwner.size()) {
        g_channelOwner.resize(slot + 1);
        g_channelVolume.resize(slot + 1);
    }
    uint64_t id = g_nextSourceId++;
    g_channelOwner[slot] = id;
    g_channelVolume[slot] = static_cast<int>(volume * MIX_MAX_VOLUME);
    Mix_Volume(channel, _muted ? 0 : g_channelVolume[slot]);
    return std::make_shared<MixerSource>(channel, id);
}

void Audio::SetMuted(bool muted) {
    _muted = muted;
    if (!_open) return;
    Mix_VolumeMusic(muted ? 0 : g_musicVolume);
    for (size_t c = 0; c < g_channelVolume.size(); ++c)
        Mix_Volume(static_cast<int>(c), muted ? 0 : g_channelVolume[c]);
}

void Audio::StopAll() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
}

}  // namespace pm
