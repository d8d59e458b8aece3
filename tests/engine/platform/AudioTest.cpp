#include "engine/platform/Audio.h"

#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

using namespace pm;

namespace {

// A 16-bit stereo tone at 44.1 kHz, as a WAV file.
void WriteTone(const std::filesystem::path& file, double seconds) {
    constexpr uint32_t kRate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t bytes = frames * 4;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
}

}  // namespace

TEST(AudioClips, ShortSoundsAreDecodedLongOnesStreamAndOnlyOneStreamPlays) {
    // A device nobody hears, but one that plays: streams advance as on a real one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::TempDir dir;
    WriteTone(dir / "effect.wav", 1.5);
    WriteTone(dir / "music.wav", Audio::kStreamAboveSeconds + 2);
    WriteTone(dir / "other.wav", Audio::kStreamAboveSeconds + 1);
    Audio audio(true);
    ASSERT_TRUE(audio.Audible());

    auto effect = audio.Load("effect", dir / "effect.wav");
    auto music = audio.Load("music", dir / "music.wav");
    auto other = audio.Load("other", dir / "other.wav");
    EXPECT_NE(effect->Samples(), nullptr);
    EXPECT_FALSE(effect->Streamed());
    EXPECT_EQ(music->Samples(), nullptr);
    EXPECT_TRUE(music->Streamed());
    EXPECT_NEAR(effect->Length(), 1.5, 0.01);
    EXPECT_NEAR(music->Length(), Audio::kStreamAboveSeconds + 2, 0.01);

    auto song = audio.Play(music, 0.5f, true);
    auto click = audio.Play(effect);
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_TRUE(click->IsPlaying());
    auto next = audio.Play(other);
    EXPECT_FALSE(song->IsPlaying()) << "the second stream replaces the first";
    EXPECT_TRUE(next->IsPlaying());
    EXPECT_TRUE(click->IsPlaying()) << "effects play beside a stream";
    song->Stop();
    EXPECT_TRUE(next->IsPlaying()) << "stopping a replaced stream leaves the new one";
    audio.StopAll();
    EXPECT_FALSE(next->IsPlaying());
    EXPECT_FALSE(click->IsPlaying());
}
