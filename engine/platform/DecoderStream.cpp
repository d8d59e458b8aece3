/*
 * Pulls 16-bit frames from a decoder on demand, straight into the caller's buffer when rate and
 * channels already match, else through an SDL audio stream that converts them. The constructor
 * makes that choice once, and the presence of the stream steers each later read and rewind.
 */
#include "engine/platform/DecoderStream.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace pm {
namespace {

// Frames decoded at a time when converting.
constexpr size_t kChunkFrames = 1024;

}  // namespace

DecoderStream::DecoderStream(std::unique_ptr<AudioDecoder> decoder, std::string name, int rate, int channels)
    : _decoder(std::move(decoder)), _name(std::move(name)), _channels(channels) {
    if (_decoder->Rate() != rate || _decoder->Channels() != channels) {
        _convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(_decoder->Channels()), _decoder->Rate(),
                                      AUDIO_S16SYS, static_cast<Uint8>(channels), rate);
        if (!_convert) throw AudioError("cannot convert " + _name + ": " + SDL_GetError());
        _decoded.resize(kChunkFrames * static_cast<size_t>(_decoder->Channels()));
    }
}

DecoderStream::~DecoderStream() {
    if (_convert) SDL_FreeAudioStream(_convert);
    if (_failed) Log::Error("Audio: {} broke off while playing", _name);
}

size_t DecoderStream::Read(int16_t* out, size_t frames) {
    try {
        return _convert ? ReadConverted(out, frames) : ReadDirect(out, frames);
    } catch (const AudioError&) {
        _failed = true;
        return 0;
    }
}

bool DecoderStream::Rewind() {
    // Samples queued before the rewind would otherwise play ahead of the start, and a flag left
    // set would keep ReadConverted from decoding again.
    if (_convert) SDL_AudioStreamClear(_convert);
    _flushed = false;
    try {
        return _decoder->Rewind();
    } catch (const AudioError&) {
        _failed = true;
        return false;
    }
}

size_t DecoderStream::ReadDirect(int16_t* out, size_t frames) {
    size_t done = 0;
    // A short read is not the end; only 0 frames is.
    while (done < frames) {
        size_t got = _decoder->Read(out + done * static_cast<size_t>(_channels), frames - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

size_t DecoderStream::ReadConverted(int16_t* out, size_t frames) {
    const int frameBytes = _channels * 2;
    // SDL counts bytes: 512 stereo frames are 512 * 4 = 2048.
    const int want = static_cast<int>(frames) * frameBytes;
    while (SDL_AudioStreamAvailable(_convert) < want && !_flushed) {
        size_t got = _decoder->Read(_decoded.data(), kChunkFrames);
        if (got == 0) {
            // The converter may hold back input while it waits for more; flushing releases the
            // sound's tail.
            SDL_AudioStreamFlush(_convert);
            _flushed = true;
        } else {
            SDL_AudioStreamPut(_convert, _decoded.data(), static_cast<int>(got) * _decoder->Channels() * 2);
        }
    }
    int got = SDL_AudioStreamGet(_convert, out, want);
    // SDL returns -1 on failure, which becomes 0 frames here.
    return got > 0 ? static_cast<size_t>(got / frameBytes) : 0;
}

}  // namespace pm
