#pragma once
// Sound playback: one-shot and looping sources mixed by our own mixer on SDL's audio device, or silent with the
// same clip lengths.
#include "engine/platform/AudioDecoder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pm {

// A sound: a short one decoded once at its own rate and channel count, a long one (music) decoded while it
// plays. Its length is known even when nothing can be heard.
class AudioClip {
public:
    AudioClip(std::string key, std::shared_ptr<const PcmClip> samples, double lengthSeconds);
    AudioClip(std::string key, std::filesystem::path streamFile, double lengthSeconds);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    const std::string& Key() const { return _key; }
    double Length() const { return _length; }
    // The decoded samples; null for a streamed sound and for any sound when nothing can be heard.
    const std::shared_ptr<const PcmClip>& Samples() const { return _samples; }
    bool Streamed() const { return !_streamFile.empty(); }
    const std::filesystem::path& StreamFile() const { return _streamFile; }

private:
    std::string _key;
    std::shared_ptr<const PcmClip> _samples;
    std::filesystem::path _streamFile;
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
    // `audible` false opens no device: clips still load, so lengths and timings match.
    explicit Audio(bool audible);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool Audible() const { return _device != nullptr; }
    // Sounds longer than this stream from their file; only one of them plays at a time.
    static constexpr double kStreamAboveSeconds = 8.0;
    // Longer files are refused: a short clip is held decoded, and a stream this long is no game sound.
    static constexpr double kMaxClipSeconds = 60.0;
    static constexpr double kMaxStreamSeconds = 4 * 3600.0;
    // Throws AudioError naming the file when it is not a sound we can play.
    std::shared_ptr<AudioClip> Load(const std::string& key, const std::filesystem::path& file);
    // A streamed sound stops the one streaming before it.
    std::shared_ptr<AudioSource> Play(const std::shared_ptr<AudioClip>& clip, float volume = 1.f, bool loop = false);
    void SetMuted(bool muted);
    bool Muted() const { return _muted; }
    void StopAll();

    struct Device;

private:
    std::shared_ptr<Device> _device;
    bool _muted = false;
};

}  // namespace pm
