/*
 * Puts an AudioMixer behind an SDL output device and turns clips into playing sources. Load
 * measures a file and keeps either its samples or just its path; Play hands the samples, or a
 * freshly opened decoder, to the mixer and wraps the returned voice in a MixerSource. SDL's
 * callback pulls the mixed output, so control calls reach the mixer through Device::Locked.
 * Without a device, Load still gives lengths and Play returns silent sources.
 */
#include "engine/platform/Audio.h"

#include "engine/core/Log.h"
#include "engine/platform/AudioMixer.h"
#include "engine/platform/DecoderStream.h"

#include <SDL.h>

namespace pm {
namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr Uint16 kDeviceFrames = 1024;

}  // namespace

// The open device and the mixer its callback runs; the callback runs under SDL's device lock, so every other
// use of the mixer takes that lock.
struct Audio::Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};
    std::unique_ptr<AudioMixer> mixer;

    // Closing the device ends the callback before the mixer member is destroyed, which happens
    // after this body. The subsystem is released even if no device opened, since OpenDevice makes
    // a Device only once SDL_InitSubSystem has succeeded.
    ~Device() {
        if (id) SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* device = static_cast<Device*>(user);
        // Two bytes per sample: 4096 bytes of stereo are 4096 / (2 * 2) = 1024 frames.
        device->mixer->Mix(reinterpret_cast<int16_t*>(stream),
                           static_cast<size_t>(bytes) / (static_cast<size_t>(device->spec.channels) * 2));
    }

    // Runs `work` on the mixer while the callback cannot.
    template <typename Work>
    auto Locked(Work work) {
        SDL_LockAudioDevice(id);
        // Unlocks after the return value is computed, and also when `work` throws; a lock left
        // held would stall the callback.
        struct Unlock {
            SDL_AudioDeviceID id;
            ~Unlock() { SDL_UnlockAudioDevice(id); }
        } unlock{id};
        return work(*mixer);
    }
};

namespace {

// Holds the device weakly, so a source that outlives its Audio does not keep the device open: Stop
// then does nothing and IsPlaying is false.
class MixerSource final : public AudioSource {
public:
    MixerSource(std::weak_ptr<Audio::Device> device, AudioMixer::Voice voice)
        : _device(std::move(device)), _voice(voice) {}
    void Stop() override {
        if (auto device = _device.lock()) device->Locked([&](AudioMixer& mixer) { mixer.Stop(_voice); });
    }
    bool IsPlaying() const override {
        auto device = _device.lock();
        return device && device->Locked([&](AudioMixer& mixer) { return mixer.Playing(_voice); });
    }

private:
    std::weak_ptr<Audio::Device> _device;
    AudioMixer::Voice _voice;
};

class SilentSource final : public AudioSource {
public:
    void Stop() override {}
    bool IsPlaying() const override { return false; }
};

std::shared_ptr<Audio::Device> OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto device = std::make_shared<Audio::Device>();
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = kDeviceFrames;
    want.callback = Audio::Device::Callback;
    want.userdata = device.get();
    // SDL converts to whatever the hardware wants, so the mixer always works at one known format.
    device->spec = want;
    // The callback uses spec and mixer, so both must be set before the device is unpaused below.
    device->mixer = std::make_unique<AudioMixer>(kDeviceRate, kDeviceChannels, kDeviceFrames);
    SDL_AudioSpec have{};
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) return nullptr;
    SDL_PauseAudioDevice(device->id, 0);
    return device;
}

}  // namespace

AudioClip::AudioClip(std::string key, std::shared_ptr<const PcmClip> samples, double lengthSeconds)
    : _key(std::move(key)), _samples(std::move(samples)), _length(lengthSeconds) {}

AudioClip::AudioClip(std::string key, std::filesystem::path streamFile, double lengthSeconds)
    : _key(std::move(key)), _streamFile(std::move(streamFile)), _length(lengthSeconds) {}

Audio::Audio(bool audible) {
    if (!audible) return;
    _device = OpenDevice();
    if (!_device) Log::Error("Audio device unavailable ({}); playing silently", SDL_GetError());
}

Audio::~Audio() = default;

std::shared_ptr<AudioClip> Audio::Load(const std::string& key, const std::filesystem::path& file) {
    try {
        auto decoder = OpenAudioFile(file);
        // The length a file states costs a header read; a long sound is never decoded whole.
        if (auto total = decoder->TotalFrames()) {
            // At 44100 Hz, 441000 stated frames are 10 s, above kStreamAboveSeconds, so only the
            // path is kept.
            double length = static_cast<double>(*total) / decoder->Rate();
            if (length > kMaxStreamSeconds)
                throw AudioError(file.string() + " is longer than " + std::to_string(int(kMaxStreamSeconds)) + " s");
            if (length > kStreamAboveSeconds) return std::make_shared<AudioClip>(key, file, length);
            if (!_device) return std::make_shared<AudioClip>(key, std::shared_ptr<const PcmClip>(), length);
        }
        // Reached with a device, or when the file states no length. Decoding then measures the
        // sound: one found longer than kStreamAboveSeconds drops its samples and streams, and one
        // past kMaxClipSeconds makes DecodeAll throw.
        auto samples = std::make_shared<const PcmClip>(DecodeAll(*decoder, kMaxClipSeconds, file.string()));
        double length = samples->Seconds();
        if (length > kStreamAboveSeconds) return std::make_shared<AudioClip>(key, file, length);
        if (!_device) samples.reset();
        return std::make_shared<AudioClip>(key, std::move(samples), length);
    } catch (const AudioError& e) {
        throw AudioError(std::string("cannot load sound: ") + e.what());
    }
}

std::shared_ptr<AudioSource> Audio::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!_device || !clip) return std::make_shared<SilentSource>();
    AudioMixer::Voice voice;
    if (clip->Streamed()) {
        std::shared_ptr<MixStream> stream;
        try {
            // The file is opened before the device lock is taken, so this does not hold up the
            // callback. A file that fails now, after loading well, is logged and plays as silence.
            stream = std::make_shared<DecoderStream>(OpenAudioFile(clip->StreamFile()), clip->StreamFile().string(),
                                                     kDeviceRate, kDeviceChannels);
        } catch (const AudioError& e) {
            Log::Error("Audio: cannot play {}: {}", clip->Key(), e.what());
            return std::make_shared<SilentSource>();
        }
        voice = _device->Locked([&](AudioMixer& mixer) { return mixer.StartStream(std::move(stream), volume, loop); });
    } else if (clip->Samples()) {
        voice = _device->Locked([&](AudioMixer& mixer) { return mixer.Start(clip->Samples(), volume, loop); });
    }
    // The voice stays unset for a clip without samples, and AudioMixer::Start returns an empty one
    // when its clip channels are all busy; the caller still gets a source to call.
    if (!voice.Valid()) return std::make_shared<SilentSource>();
    return std::make_shared<MixerSource>(_device, voice);
}

void Audio::SetMuted(bool muted) {
    _muted = muted;
    if (_device) _device->Locked([&](AudioMixer& mixer) { mixer.SetMuted(muted); });
}

void Audio::StopAll() {
    if (_device) _device->Locked([](AudioMixer& mixer) { mixer.StopAll(); });
}

}  // namespace pm
