/*
 * Checks the mixing arithmetic sample by sample, pulling output through Mix with no audio device.
 * Start and StartStream return a voice, which the tests use to ask whether a sound still plays and
 * to stop it. Constant clips show volume and summing, while ramps and CountingStream change value
 * from frame to frame, so an output sample tells which frame was played. The mixers work in parts
 * of 16 frames, so longer requests span several parts.
 */
#include "engine/platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pm;

namespace {

constexpr int kRate = 44100;

std::shared_ptr<const PcmClip> Clip(std::vector<int16_t> samples, int channels = 1, int rate = kRate) {
    auto clip = std::make_shared<PcmClip>();
    clip->channels = channels;
    clip->rate = rate;
    clip->samples = std::move(samples);
    return clip;
}

std::shared_ptr<const PcmClip> Constant(int16_t value, size_t frames) {
    return Clip(std::vector<int16_t>(frames, value));
}

// Frames 0, 1, 2, … valued 100 times their index.
std::shared_ptr<const PcmClip> Ramp(size_t frames) {
    std::vector<int16_t> samples(frames);
    // Fits int16_t up to index 327; the longest ramp used has 100 frames.
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(100 * i);
    return Clip(std::move(samples));
}

// Stereo output, mixed in small parts so every test also crosses the mixer's part boundaries.
std::vector<int16_t> Mix(AudioMixer& mixer, size_t frames) {
    // Filled with 1234 so that a frame the mixer fails to write shows up instead of passing for
    // silence.
    std::vector<int16_t> out(frames * 2, 1234);
    mixer.Mix(out.data(), frames);
    return out;
}

// Frames valued 100, 200, 300, … (both channels) for `length` frames, then the end until rewound.
class CountingStream final : public MixStream {
public:
    explicit CountingStream(int length) : _length(length) {}
    // Writes two samples a frame, so it serves stereo output only. Fewer frames than asked for
    // means the end, and _at keeps the place between calls.
    size_t Read(int16_t* out, size_t frames) override {
        size_t done = 0;
        for (; done < frames && _at < _length; ++done, ++_at)
            out[2 * done] = out[2 * done + 1] = static_cast<int16_t>(100 * (_at + 1));
        return done;
    }
    bool Rewind() override {
        _at = 0;
        return true;
    }

private:
    int _length;
    int _at = 0;
};

}  // namespace

TEST(AudioMixer, VolumeScalesAMonoClipIntoBothChannels) {
    struct Case {
        float volume;
        int16_t in;
        int16_t out;
    };
    // A volume of 2 is held to 1, so 10000 stays 10000. The 40 frames are mixed as 16, 16 and 8.
    for (Case c : {Case{1.f, 10000, 10000}, Case{0.5f, 10000, 5000}, Case{0.25f, -8000, -2000}, Case{0.f, 10000, 0},
                   Case{2.f, 10000, 10000}}) {
        AudioMixer mixer(kRate, 2, 16);
        mixer.Start(Constant(c.in, 40), c.volume, false);
        auto out = Mix(mixer, 40);
        for (int16_t s : out) ASSERT_EQ(s, c.out) << "volume " << c.volume;
    }
}

TEST(AudioMixer, ClipsSumAndSaturateAtTheSampleLimits) {
    struct Case {
        int16_t a, b, out;
    };
    // The sum is clamped, not wrapped: 20000 + 20000 = 40000 gives 32767, and -40000 gives -32768.
    for (Case c : {Case{10000, -4000, 6000}, Case{20000, 20000, 32767}, Case{-20000, -20000, -32768},
                   Case{32767, 1, 32767}}) {
        AudioMixer mixer(kRate, 2, 16);
        mixer.Start(Constant(c.a, 20), 1.f, false);
        mixer.Start(Constant(c.b, 20), 1.f, false);
        auto out = Mix(mixer, 20);
        for (int16_t s : out) ASSERT_EQ(s, c.out) << c.a << " + " << c.b;
    }
}

TEST(AudioMixer, AOneShotEndsOnItsLastFrameAndLeavesSilence) {
    AudioMixer mixer(kRate, 2, 16);
    auto voice = mixer.Start(Ramp(50), 1.f, false);
    // 49 frames play indices 0 to 48, one short of the end, so the voice must still be playing.
    // The next call gives index 49, worth 4900, and then silence.
    auto first = Mix(mixer, 49);
    EXPECT_TRUE(mixer.Playing(voice));
    EXPECT_EQ(first[2 * 48], 4800);
    auto rest = Mix(mixer, 30);
    EXPECT_EQ(rest[0], 4900) << "the last frame";
    EXPECT_FALSE(mixer.Playing(voice));
    // Starts at 2 because samples 0 and 1 are the two channels of the last frame.
    for (size_t i = 2; i < rest.size(); ++i) ASSERT_EQ(rest[i], 0) << i;
}

TEST(AudioMixer, ALoopStartsOverWithoutAGapAndPlaysOn) {
    AudioMixer mixer(kRate, 2, 16);
    auto voice = mixer.Start(Ramp(10), 1.f, true);
    auto out = Mix(mixer, 35);
    // 35 frames are three and a half passes of the ten-frame ramp, so the loop points fall inside
    // the parts, which end at 16 and 32.
    for (size_t f = 0; f < 35; ++f) ASSERT_EQ(out[2 * f], static_cast<int16_t>(100 * (f % 10))) << f;
    EXPECT_TRUE(mixer.Playing(voice));
}

TEST(AudioMixer, StopSilencesOnlyItsOwnPlayEvenOnAReusedChannel) {
    AudioMixer mixer(kRate, 2, 16);
    auto old = mixer.Start(Constant(1000, 10), 1.f, false);
    // 20 frames outlast the 10-frame clip, which frees its channel. old then names a finished play
    // on the channel that fresh takes, so Stop has to tell plays apart and not just channels.
    Mix(mixer, 20);
    auto fresh = mixer.Start(Constant(2000, 100), 1.f, false);
    ASSERT_EQ(fresh.channel, old.channel) << "the finished channel is the first free one";
    mixer.Stop(old);
    EXPECT_FALSE(mixer.Playing(old));
    EXPECT_TRUE(mixer.Playing(fresh));
    EXPECT_EQ(Mix(mixer, 1)[0], 2000);
    mixer.Stop(fresh);
    EXPECT_FALSE(mixer.Playing(fresh));
    EXPECT_EQ(Mix(mixer, 1)[0], 0);
}

TEST(AudioMixer, AMutedClipPlaysOnUnheardAndEndsOnTime) {
    AudioMixer mixer(kRate, 2, 16);
    auto looped = mixer.Start(Ramp(100), 1.f, true);
    auto once = mixer.Start(Constant(500, 60), 1.f, false);
    mixer.SetMuted(true);
    // The 60-frame clip runs out during these 70 silent frames, and the loop moves on to index 70,
    // worth 7000.
    for (int16_t s : Mix(mixer, 70)) ASSERT_EQ(s, 0);
    EXPECT_FALSE(mixer.Playing(once)) << "a muted one-shot still ends";
    EXPECT_TRUE(mixer.Playing(looped));
    mixer.SetMuted(false);
    EXPECT_EQ(Mix(mixer, 1)[0], 7000) << "the loop went on while muted";
}

TEST(AudioMixer, ThirtyTwoChannelsPlayAtOnceAndAFreedOneTakesTheNext) {
    AudioMixer mixer(kRate, 2, 16);
    std::vector<AudioMixer::Voice> voices;
    // The first clip alone loops. The 32 clips of value 1 add up to 32, and after 11 frames the
    // other 31 have ended, so a channel is free.
    for (int i = 0; i < AudioMixer::kChannels; ++i) voices.push_back(mixer.Start(Constant(1, 10), 1.f, i == 0));
    for (const auto& voice : voices) ASSERT_TRUE(voice.Valid());
    EXPECT_FALSE(mixer.Start(Constant(1, 10), 1.f, false).Valid()) << "all 32 are busy";
    EXPECT_EQ(Mix(mixer, 1)[0], 32);
    Mix(mixer, 10);
    EXPECT_TRUE(mixer.Start(Constant(1, 10), 1.f, false).Valid());
}

TEST(AudioMixer, ClipsAtAnotherRateAreResampledAndStereoKeepsItsSides) {
    AudioMixer mixer(kRate, 2, 16);
    // Half the output rate: every clip frame lasts two output frames, the one between them interpolated.
    auto slow = mixer.Start(Clip({0, 1000, 2000, 3000}, 1, kRate / 2), 1.f, false);
    auto out = Mix(mixer, 7);
    const std::vector<int16_t> left = {0, 500, 1000, 1500, 2000, 2500, 3000};
    for (size_t f = 0; f < left.size(); ++f) EXPECT_EQ(out[2 * f], left[f]) << f;
    EXPECT_TRUE(mixer.Playing(slow));
    Mix(mixer, 1);
    EXPECT_FALSE(mixer.Playing(slow)) << "4 frames at half the rate last 8";

    // At the mixer's own rate the two frames pass unchanged, left 1000 and right -1000.
    mixer.Start(Clip({1000, -1000, 1000, -1000}, 2), 1.f, false);
    auto stereo = Mix(mixer, 2);
    EXPECT_EQ(stereo, (std::vector<int16_t>{1000, -1000, 1000, -1000}));
}

TEST(AudioMixer, TheStreamPlaysBesideClipsAndANewOneReplacesIt) {
    AudioMixer mixer(kRate, 2, 16);
    auto first = mixer.StartStream(std::make_shared<CountingStream>(100), 1.f, false);
    auto clip = mixer.Start(Constant(1000, 50), 1.f, false);
    EXPECT_EQ(Mix(mixer, 3), (std::vector<int16_t>{1100, 1100, 1200, 1200, 1300, 1300}));
    auto second = mixer.StartStream(std::make_shared<CountingStream>(100), 0.5f, false);
    EXPECT_FALSE(mixer.Playing(first));
    mixer.Stop(first);
    EXPECT_TRUE(mixer.Playing(second)) << "stopping the replaced stream leaves the new one";
    EXPECT_TRUE(mixer.Playing(clip));
    EXPECT_EQ(Mix(mixer, 1)[0], 1000 + 50) << "the new stream from its start, at half volume";
}

TEST(AudioMixer, AStreamEndsWhenItRunsOutOrStartsOverWhenLooping) {
    AudioMixer mixer(kRate, 2, 16);
    auto once = mixer.StartStream(std::make_shared<CountingStream>(20), 1.f, false);
    // The stream runs out after 20 frames, inside the second part: index 19 is worth 2000 and the
    // rest is silence.
    auto out = Mix(mixer, 30);
    EXPECT_EQ(out[2 * 19], 2000);
    EXPECT_EQ(out[2 * 20], 0);
    EXPECT_FALSE(mixer.Playing(once));

    auto looped = mixer.StartStream(std::make_shared<CountingStream>(20), 1.f, true);
    out = Mix(mixer, 45);
    // 45 frames are two full passes of 20 and 5 more, so the stream has to be rewound twice.
    for (size_t f = 0; f < 45; ++f) ASSERT_EQ(out[2 * f], static_cast<int16_t>(100 * (f % 20 + 1))) << f;
    EXPECT_TRUE(mixer.Playing(looped));
}
