#pragma once
// Mixes up to 32 decoded clips and one stream into 16-bit output, with no device: the audio callback calls it,
// and the tests call it directly. Nothing in Mix allocates or frees; clips and streams are let go of only by
// Start, Stop and StopAll, on the thread that owns the mixer.
#include "engine/platform/AudioDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pm {

// Frames already at the mixer's rate and channel count, pulled while mixing.
class MixStream {
public:
    virtual ~MixStream() = default;
    // Up to `frames` frames; fewer only at the end.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    virtual bool Rewind() = 0;
};

class AudioMixer {
public:
    static constexpr int kChannels = 32;
    // The channel of the stream, beside the 32 of the clips.
    static constexpr int kStreamChannel = kChannels;

    // What Start hands out: the channel and the play on it, so an old play never stops a newer one there.
    struct Voice {
        int channel = -1;
        uint64_t id = 0;
        bool Valid() const { return channel >= 0; }
    };

    // `channels` is 1 or 2; Mix may be asked for at most `maxFrames` frames at a time.
    AudioMixer(int rate, int channels, size_t maxFrames);

    // An invalid voice when every channel is busy.
    Voice Start(std::shared_ptr<const PcmClip> clip, float volume, bool loop);
    // Replaces the stream playing before it.
    Voice StartStream(std::shared_ptr<MixStream> stream, float volume, bool loop);
    bool Playing(Voice voice) const;
    void Stop(Voice voice);
    void StopAll();
    // Muted sounds go on playing unheard.
    void SetMuted(bool muted) { _muted = muted; }

    void Mix(int16_t* out, size_t frames);

private:
    struct Channel {
        uint64_t id = 0;
        bool playing = false;
        bool loop = false;
        int32_t gain = 0;  // 1.0 is 1 << 15
        std::shared_ptr<const PcmClip> clip;
        // Position in the clip's frames, 32.32 fixed point, and the step per output frame.
        uint64_t position = 0;
        uint64_t step = 0;
        std::shared_ptr<MixStream> stream;
    };

    void MixClip(Channel& channel, size_t frames);
    void MixStreamInto(Channel& channel, size_t frames);
    Channel* Find(Voice voice);

    int _rate;
    int _channels;
    size_t _maxFrames;
    bool _muted = false;
    uint64_t _nextId = 1;
    std::vector<Channel> _slots;
    std::vector<int32_t> _sum;
    std::vector<int16_t> _streamBuffer;
};

}  // namespace pm
