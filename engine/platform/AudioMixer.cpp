/*
 * Mixes up to kChannels clips and one stream into 16-bit output at a fixed rate. Start and
 * StartStream fill a slot and return a voice, a slot number plus an id, by which Stop and Playing
 * find the sound again. Mix sums the playing slots in 32 bits and then clamps. Nothing here locks,
 * so the caller must keep Mix and the other calls from overlapping.
 */
#include "engine/platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace pm {
namespace {

// One frame in a 32.32 fixed-point position: whole frames in the high half, the fraction in the
// low half.
constexpr uint64_t kOne = uint64_t{1} << 32;

// Moves a clip's channel one output frame on; false when a one-shot has just played its last frame.
template <typename Channel>
bool Advance(Channel& channel, uint64_t end) {
    channel.position += channel.step;
    if (channel.position < end || channel.loop) return true;
    channel.playing = false;
    return false;
}

// Volume in 15-bit fixed point: 0.5 becomes 16384 and 1 becomes 32768, which `>> 15` turns back
// into the unchanged sample. The cap at 1 keeps the product with a 16-bit sample within 32 bits.
int32_t Gain(float volume) { return static_cast<int32_t>(std::lround(std::clamp(volume, 0.f, 1.f) * 32768.f)); }

}  // namespace

AudioMixer::AudioMixer(int rate, int channels, size_t maxFrames)
    : _rate(rate), _channels(std::clamp(channels, 1, 2)), _maxFrames(maxFrames), _slots(kChannels + 1),
      _sum(maxFrames * static_cast<size_t>(_channels)), _streamBuffer(maxFrames * static_cast<size_t>(_channels)) {}

AudioMixer::Voice AudioMixer::Start(std::shared_ptr<const PcmClip> clip, float volume, bool loop) {
    if (!clip || clip->Frames() == 0) return {};
    for (int c = 0; c < kChannels; ++c) {
        Channel& channel = _slots[static_cast<size_t>(c)];
        if (channel.playing) continue;
        channel = Channel{};
        channel.id = _nextId++;
        channel.playing = true;
        channel.loop = loop;
        channel.gain = Gain(volume);
        // Clip frames per output frame: 22050 Hz on a 44100 Hz mixer gives 0.5, stored as 1 << 31.
        // This must come before `clip` is moved away.
        channel.step = (static_cast<uint64_t>(clip->rate) << 32) / static_cast<uint64_t>(_rate);
        channel.clip = std::move(clip);
        return {c, channel.id};
    }
    return {};
}

AudioMixer::Voice AudioMixer::StartStream(std::shared_ptr<MixStream> stream, float volume, bool loop) {
    Channel& channel = _slots[kStreamChannel];
    // Clearing first ends the earlier stream even when the new one is null.
    channel = Channel{};
    if (!stream) return {};
    channel.id = _nextId++;
    channel.playing = true;
    channel.loop = loop;
    channel.gain = Gain(volume);
    channel.stream = std::move(stream);
    return {kStreamChannel, channel.id};
}

AudioMixer::Channel* AudioMixer::Find(Voice voice) {
    if (voice.channel < 0 || voice.channel > kStreamChannel) return nullptr;
    Channel& channel = _slots[static_cast<size_t>(voice.channel)];
    // A slot reused since then has a newer id, so an old voice cannot stop the sound that replaced
    // its own.
    return channel.id == voice.id ? &channel : nullptr;
}

bool AudioMixer::Playing(Voice voice) const {
    return const_cast<AudioMixer*>(this)->Find(voice) && _slots[static_cast<size_t>(voice.channel)].playing;
}

void AudioMixer::Stop(Voice voice) {
    if (Channel* channel = Find(voice)) *channel = Channel{};
}

void AudioMixer::StopAll() {
    for (Channel& channel : _slots) channel = Channel{};
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
    const auto width = static_cast<size_t>(_channels);
    while (frames > 0) {
        // _sum and _streamBuffer hold _maxFrames frames, so a larger request is split: 2500 with a
        // maximum of 1024 runs as 1024, 1024 and 452.
        const size_t part = std::min(frames, _maxFrames);
        std::fill(_sum.begin(), _sum.begin() + static_cast<std::ptrdiff_t>(part * width), 0);
        for (int c = 0; c < kChannels; ++c) {
            Channel& channel = _slots[static_cast<size_t>(c)];
            if (channel.playing) MixClip(channel, part);
        }
        if (_slots[kStreamChannel].playing) MixStreamInto(_slots[kStreamChannel], part);
        for (size_t i = 0; i < part * width; ++i) out[i] = static_cast<int16_t>(std::clamp(_sum[i], -32768, 32767));
        out += part * width;
        frames -= part;
    }
}

void AudioMixer::MixClip(Channel& channel, size_t frames) {
    const PcmClip& clip = *channel.clip;
    const size_t length = clip.Frames();
    const uint64_t end = static_cast<uint64_t>(length) << 32;
    const int32_t gain = _muted ? 0 : channel.gain;
    const int16_t* samples = clip.samples.data();
    const auto from = static_cast<size_t>(clip.channels);
    for (size_t f = 0; f < frames; ++f) {
        // The modulo also covers a step longer than the whole clip; `end` is not 0 because Start
        // refuses empty clips.
        if (channel.position >= end) channel.position %= end;  // only a looping clip gets here
        // A muted or zero-volume clip still moves on, so unmuting finds it where it would have
        // been and one-shots end on time.
        if (gain == 0) {
            if (!Advance(channel, end)) return;
            continue;
        }
        const auto index = static_cast<size_t>(channel.position >> 32);
        // Only 15 bits of the fraction are kept, so that (b - a) * frac, at most 65535 * 32767,
        // fits 32 bits. Position 1.5 gives index 1 and frac 16384, which between 100 and 200
        // yields 150.
        const auto frac = static_cast<int32_t>((channel.position & (kOne - 1)) >> 17);
        // The last frame blends into the first in a loop, and into itself in a one-shot, which
        // keeps the read inside the samples.
        const size_t next = index + 1 < length ? index + 1 : channel.loop ? 0 : index;
        int32_t value[2];
        for (size_t k = 0; k < from; ++k) {
            const int32_t a = samples[index * from + k];
            const int32_t b = samples[next * from + k];
            value[k] = a + (((b - a) * frac) >> 15);
        }
        int32_t* sum = &_sum[f * static_cast<size_t>(_channels)];
        if (from == static_cast<size_t>(_channels)) {
            for (size_t k = 0; k < from; ++k) sum[k] += (value[k] * gain) >> 15;
        } else if (from == 1) {
            sum[0] += (value[0] * gain) >> 15;
            sum[1] += (value[0] * gain) >> 15;
        } else {
            sum[0] += (((value[0] + value[1]) / 2) * gain) >> 15;
        }
        if (!Advance(channel, end)) return;
    }
}

void AudioMixer::MixStreamInto(Channel& channel, size_t frames) {
    const auto width = static_cast<size_t>(_channels);
    // Read even when muted, so the stream keeps time. A short read counts as the end of the sound:
    // with 300 of 1024 frames left, a loop rewinds and asks for 724 more, while a one-shot stops
    // after this part.
    size_t got = channel.stream->Read(_streamBuffer.data(), frames);
    while (got < frames && channel.loop) {
        if (!channel.stream->Rewind()) break;
        size_t more = channel.stream->Read(_streamBuffer.data() + got * width, frames - got);
        // A stream that is empty even after rewinding would otherwise keep this loop running
        // forever.
        if (more == 0) break;
        got += more;
    }
    if (got < frames) channel.playing = false;
    if (_muted) return;
    for (size_t i = 0; i < got * width; ++i) _sum[i] += (_streamBuffer[i] * channel.gain) >> 15;
}

}  // namespace pm
