#pragma once
// Sound playback: one-shot and looping sources over SDL_mixer, or silent with the same clip lengths.
#include <filesystem>
#include <memory>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace pm {

// A sound: a short one decoded at the device's format, a long one (music) decoded while it plays.
// Its length is known even when nothing can be heard.
class AudioClip {
public:
    AudioClip(std::string key, Mix_Chunk* chunk, double lengthSeconds);
    AudioClip(std::string key, Mix_Music* music, double lengthSeconds);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    const std::string& Key() const { return _key; }
    double Length() const { return _length; }
    Mix_Chunk* Chunk() const { return _chunk; }
    // The stream of a long sound; null for a decoded one.
    Mix_Music* Music() const { return _music; }

private:
    std::string _key;
    Mix_Chunk* _chunk = nullptr;
    Mix_Music* _music = nullptr;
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
    // Sounds longer than this stream from their file; only one of them plays at a time.
    static constexpr double kStreamAboveSeconds = 8.0;
    std::shared_ptr<AudioClip> Load(const std::string& key, const std::filesystem::path& file);
    // A streamed sound stops the one streaming before it.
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
