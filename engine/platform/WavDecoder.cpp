/*
 * Walks the chunks of a RIFF file until it reaches the samples, then serves them straight from the
 * ByteSource. The constructor needs the format chunk before the data chunk, because the frame
 * count depends on the channels, and it leaves the source at the first sample. Reads and rewinds
 * keep _at in step with the source's position.
 */
#include "engine/platform/AudioFormats.h"

#include <algorithm>
#include <cstdio>

namespace pm {
namespace {

// Little-endian whatever the host: bytes 44 AC 00 00 (hex) give 44100.
uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// 16-bit PCM in a RIFF container (plain or "extensible" format chunk).
class WavDecoder final : public AudioDecoder {
public:
    WavDecoder(std::unique_ptr<ByteSource> source, const std::string& name) : _source(std::move(source)) {
        unsigned char riff[12];
        if (_source->Read(riff, 12) != 12) throw AudioError(name + " is cut short");
        bool haveFormat = false;
        // The limit bounds the walk through a file with endless small chunks.
        for (int chunks = 0; chunks < 64; ++chunks) {
            unsigned char head[8];
            if (_source->Read(head, 8) != 8) break;
            const uint32_t size = U32(head + 4);
            // The next chunk is sought from here, however much of this one was read; a size of 5
            // puts it at body + 6.
            const int64_t body = _source->Tell();
            if (std::equal(head, head + 4, "fmt ")) {
                unsigned char fmt[40] = {};
                // The first 16 bytes hold the fields used for plain PCM; a longer chunk is read up
                // to 40 bytes and the rest skipped.
                if (size < 16 || _source->Read(fmt, std::min<size_t>(size, sizeof fmt)) < 16)
                    throw AudioError(name + " has a broken format chunk");
                uint16_t tag = U16(fmt);
                // The extensible format keeps the real tag at the start of its sub-format GUID.
                if (tag == 0xFFFE && size >= 26) tag = U16(fmt + 24);
                if (tag != 1 || U16(fmt + 14) != 16) throw AudioError(name + " is not 16-bit PCM");
                SetFormat(U16(fmt + 2), static_cast<long>(U32(fmt + 4)), name);
                haveFormat = true;
            } else if (std::equal(head, head + 4, "data")) {
                if (!haveFormat) throw AudioError(name + " has its samples before its format");
                _start = body;
                // A truncated file plays the samples it has.
                int64_t end = _start;
                if (_source->Seek(0, SEEK_END)) end = _source->Tell();
                const auto frameBytes = static_cast<int64_t>(Channels()) * 2;
                // If the header claims 1000 bytes but 600 remain, stereo gives 600 / 4 = 150
                // frames.
                _frames = std::min<int64_t>(size, end - _start) / frameBytes;
                // Measuring the end moved the source, so it must return to the first sample.
                if (!_source->Seek(_start, SEEK_SET)) throw AudioError("cannot read " + name);
                return;
            }
            // Chunks are padded to an even size.
            if (!_source->Seek(body + size + (size & 1), SEEK_SET)) break;
        }
        throw AudioError(name + " has no samples");
    }

    std::optional<int64_t> TotalFrames() override { return _frames; }

    size_t Read(int16_t* out, size_t frames) override {
        const auto channels = static_cast<size_t>(Channels());
        // Stops at the last frame, so chunks that follow the samples are not played as sound.
        size_t want = std::min<size_t>(frames, static_cast<size_t>(_frames - _at));
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        size_t got = _source->Read(bytes, want * channels * 2) / (channels * 2);
        // Converts in place: both bytes of a sample are read before its slot is overwritten.
        for (size_t i = 0; i < got * channels; ++i) out[i] = static_cast<int16_t>(U16(bytes + 2 * i));
        _at += static_cast<int64_t>(got);
        return got;
    }

    bool Rewind() override {
        _at = 0;
        return _source->Seek(_start, SEEK_SET);
    }

private:
    std::unique_ptr<ByteSource> _source;
    int64_t _start = 0;
    int64_t _frames = 0;
    int64_t _at = 0;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenWav(std::unique_ptr<ByteSource> source, const std::string& name) {
    return std::make_unique<WavDecoder>(std::move(source), name);
}

}  // namespace pm
