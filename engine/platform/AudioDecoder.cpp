/*
 * Recognises a sound by its first bytes, passes it to the matching format decoder and, for
 * DecodeAll, collects the output in one PcmClip. FileSource and MemorySource give the decoders one
 * way to read and seek, and ownership of the source moves along with the call. Failures to open,
 * recognise or fit the limits are thrown as AudioError with the sound's name.
 */
#include "engine/platform/AudioDecoder.h"

#include "engine/platform/AudioFormats.h"

#include <cstdio>
#include <cstring>

namespace pm {
namespace {

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : _file(file) {}
    ~FileSource() override { std::fclose(_file); }
    size_t Read(void* into, size_t bytes) override { return std::fread(into, 1, bytes, _file); }
    bool Seek(int64_t offset, int whence) override { return fseeko(_file, offset, whence) == 0; }
    int64_t Tell() const override { return ftello(_file); }

private:
    std::FILE* _file;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : _bytes(std::move(bytes)) {}
    size_t Read(void* into, size_t bytes) override {
        size_t n = std::min(bytes, _bytes.size() - _at);
        std::memcpy(into, _bytes.data() + _at, n);
        _at += n;
        return n;
    }
    // With 100 bytes, SEEK_END and -10 give position 90. The end itself is allowed, and Read
    // returns 0 there; a refused seek leaves _at alone. Read's subtraction relies on _at never
    // passing the size.
    bool Seek(int64_t offset, int whence) override {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(_at)
                                                                    : static_cast<int64_t>(_bytes.size());
        if (offset < -base || base + offset > static_cast<int64_t>(_bytes.size())) return false;
        _at = static_cast<size_t>(base + offset);
        return true;
    }
    int64_t Tell() const override { return static_cast<int64_t>(_at); }

private:
    std::string _bytes;
    size_t _at = 0;
};

}  // namespace

// Both checks come before anything is stored, and the rate is narrowed from long only once in
// range. AudioMixer::MixClip depends on the channel limit, as it holds one frame in an array of
// two values.
void AudioDecoder::SetFormat(int channels, long rate, const std::string& what) {
    if (channels < 1 || channels > 2)
        throw AudioError(what + " has " + std::to_string(channels) + " channels; only mono and stereo play");
    if (rate < kMinRate || rate > kMaxRate)
        throw AudioError(what + " has a sample rate of " + std::to_string(rate) + " Hz");
    _channels = channels;
    _rate = static_cast<int>(rate);
}

std::unique_ptr<AudioDecoder> OpenAudioDecoder(std::unique_ptr<ByteSource> source, const std::string& name) {
    unsigned char head[12] = {};
    size_t got = source->Read(head, sizeof head);
    // The probe consumed up to 12 bytes that the chosen decoder still has to see.
    if (!source->Seek(0, SEEK_SET)) throw AudioError("cannot read " + name);
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return OpenVorbis(std::move(source), name);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return OpenWav(std::move(source), name);
    bool id3 = got >= 3 && std::memcmp(head, "ID3", 3) == 0;
    // An MP3 without a tag starts with a frame header whose first 11 bits are set: FF FB passes,
    // as FB & E0 is E0.
    bool frameSync = got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    if (id3 || frameSync) return OpenMp3(std::move(source), name);
    throw AudioError(name + " is not an Ogg Vorbis, MP3 or WAV file");
}

std::unique_ptr<AudioDecoder> OpenAudioFile(const std::filesystem::path& file) {
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    if (!handle) throw AudioError("cannot open " + file.string() + ": " + std::strerror(errno));
    return OpenAudioDecoder(std::make_unique<FileSource>(handle), file.string());
}

std::unique_ptr<AudioDecoder> OpenAudioBytes(std::string bytes, const std::string& name) {
    return OpenAudioDecoder(std::make_unique<MemorySource>(std::move(bytes)), name);
}

PcmClip DecodeAll(AudioDecoder& decoder, double maxSeconds, const std::string& name) {
    PcmClip clip;
    clip.channels = decoder.Channels();
    clip.rate = decoder.Rate();
    const auto maxFrames = static_cast<size_t>(maxSeconds * clip.rate);
    const auto channels = static_cast<size_t>(clip.channels);
    if (auto total = decoder.TotalFrames()) {
        // Checked before reserving, so a huge stated length is refused without allocating for it.
        // At 60 s and 44100 Hz the limit is 2646000 frames.
        if (*total > static_cast<int64_t>(maxFrames))
            throw AudioError(name + " is longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s");
        clip.samples.reserve(static_cast<size_t>(*total) * channels);
    }
    constexpr size_t kChunk = 4096;
    size_t frames = 0;
    for (;;) {
        // Makes room for a whole chunk after the frames held so far; only a read of 0 ends the
        // loop. A 5000-frame sound may arrive as 4096, 904 and 0, and the final resize cuts 9096
        // frames back to 5000.
        clip.samples.resize((frames + kChunk) * channels);
        size_t got = decoder.Read(clip.samples.data() + frames * channels, kChunk);
        if (got == 0) break;
        frames += got;
        // Catches files that state no length or too small a one.
        if (frames > maxFrames)
            throw AudioError(name + " is longer than " + std::to_string(static_cast<int>(maxSeconds)) + " s");
    }
    clip.samples.resize(frames * channels);
    clip.samples.shrink_to_fit();
    if (frames == 0) throw AudioError(name + " holds no sound");
    return clip;
}

}  // namespace pm
