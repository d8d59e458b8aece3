#pragma once
// Sound playback: one-shot and looping sources over SDL_mixer, or silent with the same clip lengths.
#include <filesystem>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace pm {

// A decoded sound; its length is known even when nothing can be heard.
class AudioClip {
public:
    AudioClip(std::string key, Mix_Chunk* chunk, double lengthSeconds);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    const std::string& Key() const { return _key; }
    double Length() const { return _length; }
    Mix_Chunk* Chunk() const { return _chunk; }

private:
    std::string _key;
    Mix_Chunk* _chunk;
    double _length;
};

// One playing (or stopped) sound; `Stop` is safe after it has ended.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
};

class Audio {
public:
    // `audible` false opens SDL's dummy driver: clips still decode, so lengths and timings match.
    explicit Audio(bool audible);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool Audible() const { return _audible; }
    std::shared_ptr<AudioClip> Load(const std::string& key, const std::filesystem::path& file);
    std::shared_ptr<AudioSource> Play(const std::shared_ptr<AudioClip>& clip, float volume = 1.f, bool loop = false);
    void SetMuted(bool muted);
    bool Muted() const { return _muted; }
    void StopAll();

private:
    bool _open = false;
    bool _audible = false;
    bool _muted = false;
    int _frequency = 44100;
    int _channels = 2;
    int _bytesPerSample = 2;
};

}  // namespace pm
