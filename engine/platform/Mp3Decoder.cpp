#include "engine/platform/AudioFormats.h"

#include <mpg123.h>

#include <cstdio>
#include <utility>

namespace pm {
namespace {

mpg123_ssize_t ReadBytes(void* source, void* into, size_t bytes) {
    return static_cast<mpg123_ssize_t>(static_cast<ByteSource*>(source)->Read(into, bytes));
}

off_t SeekBytes(void* source, off_t offset, int whence) {
    auto* bytes = static_cast<ByteSource*>(source);
    return bytes->Seek(offset, whence) ? static_cast<off_t>(bytes->Tell()) : -1;
}

class Mp3Decoder final : public AudioDecoder {
public:
    Mp3Decoder(std::unique_ptr<ByteSource> source, const std::string& name)
        : _source(std::move(source)), _name(name) {
        auto [channels, rate] = Open();
        SetFormat(channels, rate, name);
    }

    std::optional<int64_t> TotalFrames() override {
        // Without a header that states it, the length takes a pass over the frame headers.
        if (!_scanned) {
            _scanned = true;
            if (mpg123_scan(_handle.mh) != MPG123_OK) return std::nullopt;
        }
        off_t total = mpg123_length(_handle.mh);
        if (total < 0) return std::nullopt;
        return static_cast<int64_t>(total);
    }

    size_t Read(int16_t* out, size_t frames) override {
        const auto frameBytes = static_cast<size_t>(Channels()) * 2;
        size_t done = 0;
        while (done < frames) {
            size_t got = 0;
            int status = mpg123_read(_handle.mh, out + done * static_cast<size_t>(Channels()),
                                     (frames - done) * frameBytes, &got);
            done += got / frameBytes;
            if (status == MPG123_DONE) break;
            if (status == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(_handle.mh, &rate, &channels, &encoding);
                if (rate != Rate() || channels != Channels()) throw AudioError(_name + " changes its format part-way");
                continue;
            }
            if (status != MPG123_OK) throw AudioError(_name + " is broken: " + mpg123_strerror(_handle.mh));
            if (got == 0) break;
        }
        return done;
    }

    // Opened afresh rather than sought: a seek, or even a reopen on the same handle, resumes with the synthesis
    // state of wherever the decoder stood, so a loop over a damaged file would not repeat what it played first.
    bool Rewind() override {
        try {
            if (!_source->Seek(0, SEEK_SET)) return false;
            auto [channels, rate] = Open();
            _scanned = false;
            return channels == Channels() && rate == Rate();
        } catch (const AudioError&) {
            return false;
        }
    }

private:
    // A new handle reading the source from where it stands; the channels and rate of its first frame.
    std::pair<int, long> Open() {
        Handle fresh;
        int error = MPG123_OK;
        fresh.mh = mpg123_new(nullptr, &error);
        if (!fresh.mh) throw AudioError(std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(error));
        mpg123_param(fresh.mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Every rate, mono or stereo, always as 16-bit samples.
        mpg123_format_none(fresh.mh);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(fresh.mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(fresh.mh, ReadBytes, SeekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(fresh.mh, _source.get()) != MPG123_OK)
            throw AudioError(_name + " cannot be opened as MP3: " + mpg123_strerror(fresh.mh));
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(fresh.mh, &rate, &channels, &encoding) != MPG123_OK)
            throw AudioError(_name + " is not a valid MP3 file");
        std::swap(_handle.mh, fresh.mh);
        return {channels, rate};
    }

    std::unique_ptr<ByteSource> _source;
    std::string _name;
    // A member of its own so that a constructor which throws after creating it still frees it.
    struct Handle {
        mpg123_handle* mh = nullptr;
        ~Handle() {
            if (mh) mpg123_delete(mh);
        }
    } _handle;
    bool _scanned = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenMp3(std::unique_ptr<ByteSource> source, const std::string& name) {
    return std::make_unique<Mp3Decoder>(std::move(source), name);
}

}  // namespace pm
