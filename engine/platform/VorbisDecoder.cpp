/*
 * Decodes Ogg Vorbis into interleaved 16-bit samples with libvorbisfile, which pulls its bytes
 * from a ByteSource through C callbacks. Opening fixes the channel count and rate; reads then
 * continue from where the last one stopped until the stream ends or is rewound.
 */
#include "engine/platform/AudioFormats.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace pm {
namespace {

// Follows fread: the result counts items, not bytes, and a size of 0 must not divide by zero.
size_t ReadBytes(void* into, size_t size, size_t count, void* source) {
    return static_cast<ByteSource*>(source)->Read(into, size * count) / (size ? size : 1);
}

int SeekBytes(void* source, ogg_int64_t offset, int whence) {
    // Follows fseek, where 0 means success, so the bool is turned round.
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}

long TellBytes(void* source) { return static_cast<long>(static_cast<ByteSource*>(source)->Tell()); }

class VorbisDecoder final : public AudioDecoder {
public:
    VorbisDecoder(std::unique_ptr<ByteSource> source, const std::string& name)
        : _source(std::move(source)), _name(name) {
        // The null close callback leaves the source to _source, so ov_clear does not close it.
        const ov_callbacks callbacks{ReadBytes, SeekBytes, nullptr, TellBytes};
        if (ov_open_callbacks(_source.get(), &_file.vf, nullptr, 0, callbacks) != 0)
            throw AudioError(name + " is not a valid Ogg Vorbis file");
        _file.open = true;
        vorbis_info* info = ov_info(&_file.vf, -1);
        if (!info) throw AudioError(name + " has no Vorbis stream");
        SetFormat(info->channels, info->rate, name);
    }
    std::optional<int64_t> TotalFrames() override {
        ogg_int64_t total = ov_pcm_total(&_file.vf, -1);
        // A negative total is an error code, such as for a stream that cannot seek, so the length
        // is reported as unknown.
        if (total < 0) return std::nullopt;
        return total;
    }

    size_t Read(int16_t* out, size_t frames) override {
        const auto frameBytes = static_cast<size_t>(Channels()) * 2;
        size_t done = 0;
        // ov_read may return far less than asked, so it is called until the request is filled. The
        // 65536-byte cap keeps the size within an int; for stereo that is 16384 frames a call.
        while (done < frames) {
            int section = 0;
            long got = ov_read(&_file.vf, reinterpret_cast<char*>(out + done * static_cast<size_t>(Channels())),
                               static_cast<int>(std::min<size_t>((frames - done) * frameBytes, 1 << 16)), 0, 2, 1,
                               &section);
            // End of stream: the caller gets a short count, or 0 when nothing was left.
            if (got == 0) break;
            if (got == OV_HOLE) continue;  // a gap in the pages: the samples after it still play
            if (got < 0) throw AudioError(_name + " is broken (Vorbis error " + std::to_string(got) + ")");
            // A chained file may change its format mid-way; we cannot follow that.
            vorbis_info* info = ov_info(&_file.vf, section);
            if (!info || info->channels != Channels() || info->rate != Rate())
                throw AudioError(_name + " changes its format part-way");
            done += static_cast<size_t>(got) / frameBytes;
        }
        return done;
    }

    bool Rewind() override { return ov_pcm_seek(&_file.vf, 0) == 0; }

private:
    std::unique_ptr<ByteSource> _source;
    std::string _name;
    // A member of its own so that a constructor which throws after opening still clears it.
    struct File {
        // Declared after _source, so it is destroyed first and ov_clear runs while the source
        // still exists.
        OggVorbis_File vf{};
        bool open = false;
        ~File() {
            if (open) ov_clear(&vf);
        }
    } _file;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenVorbis(std::unique_ptr<ByteSource> source, const std::string& name) {
    return std::make_unique<VorbisDecoder>(std::move(source), name);
}

}  // namespace pm
