#pragma once
// A long sound decoding while it plays, converted to the mixer's rate and channels when the file has others.
// Read runs on the audio thread: its buffers are made beforehand, and a broken file ends the sound there and is
// logged when the stream is let go of.
#include "engine/platform/AudioDecoder.h"
#include "engine/platform/AudioMixer.h"

#include <atomic>

struct _SDL_AudioStream;

namespace pm {

class DecoderStream final : public MixStream {
public:
    DecoderStream(std::unique_ptr<AudioDecoder> decoder, std::string name, int rate, int channels);
    ~DecoderStream() override;
    DecoderStream(const DecoderStream&) = delete;
    DecoderStream& operator=(const DecoderStream&) = delete;

    size_t Read(int16_t* out, size_t frames) override;
    bool Rewind() override;

private:
    size_t ReadDirect(int16_t* out, size_t frames);
    size_t ReadConverted(int16_t* out, size_t frames);

    std::unique_ptr<AudioDecoder> _decoder;
    std::string _name;
    int _channels;
    _SDL_AudioStream* _convert = nullptr;
    std::vector<int16_t> _decoded;
    bool _flushed = false;
    std::atomic<bool> _failed{false};
};

}  // namespace pm
