#pragma once
// Reading sound files (Ogg Vorbis, MP3, PCM WAV) into 16-bit samples at the file's own rate and channel count.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// A file that is not a playable sound, or one that breaks off or runs past its limit.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decoded samples, interleaved.
struct PcmClip {
    int channels = 1;
    int rate = 44100;
    std::vector<int16_t> samples;
    size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
    double Seconds() const { return static_cast<double>(Frames()) / rate; }
};

// Bytes to decode from: a file, or memory (for the fuzz target).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual size_t Read(void* into, size_t bytes) = 0;
    // `whence` as fseek's; false when the position is outside the data.
    virtual bool Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() const = 0;
};

class AudioDecoder {
public:
    // Only mono and stereo files are played, at rates in this range.
    static constexpr int kMinRate = 4000;
    static constexpr int kMaxRate = 192000;

    virtual ~AudioDecoder() = default;
    int Channels() const { return _channels; }
    int Rate() const { return _rate; }
    // The length the file states, in frames; empty when it does not say.
    virtual std::optional<int64_t> TotalFrames() = 0;
    // Up to `frames` frames into `out`; 0 at the end. Throws AudioError when the data is broken.
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    // Back to the first frame; false when the file cannot go back.
    virtual bool Rewind() = 0;

protected:
    // Checks the format the file declares; `what` names the file in the error.
    void SetFormat(int channels, long rate, const std::string& what);

private:
    int _channels = 1;
    int _rate = 44100;
};

// Opens a decoder for whichever format the data starts with; `name` appears in errors.
std::unique_ptr<AudioDecoder> OpenAudioDecoder(std::unique_ptr<ByteSource> source, const std::string& name);
std::unique_ptr<AudioDecoder> OpenAudioFile(const std::filesystem::path& file);
std::unique_ptr<AudioDecoder> OpenAudioBytes(std::string bytes, const std::string& name);

// Decodes what is left of the decoder's data; more than `maxSeconds` of sound is an AudioError.
PcmClip DecodeAll(AudioDecoder& decoder, double maxSeconds, const std::string& name);

}  // namespace pm
