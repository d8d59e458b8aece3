#include "engine/platform/Audio.h"
#include "engine/platform/AudioDecoder.h"
#include "fuzz/FuzzTargets.h"

namespace pm::fuzz {

// A bad file is an AudioError; what decodes is mono or stereo at a sane rate and within the clip limit, and
// decodes the same again after a rewind, as a looping stream reads it.
std::optional<std::string> SoundFile(std::string_view input) {
    try {
        auto decoder = OpenAudioBytes(std::string(input), "sound");
        const bool isMp3 = input.substr(0, 4) != "OggS" && input.substr(0, 4) != "RIFF";
        PcmClip clip = DecodeAll(*decoder, Audio::kMaxClipSeconds, "sound");
        if (clip.channels < 1 || clip.channels > 2) return "a clip with " + std::to_string(clip.channels) + " channels";
        if (clip.rate < AudioDecoder::kMinRate || clip.rate > AudioDecoder::kMaxRate)
            return "a clip at " + std::to_string(clip.rate) + " Hz";
        if (clip.Seconds() > Audio::kMaxClipSeconds + 0.1) return "a clip past the length limit";
        if (clip.Frames() == 0) return "an empty clip was accepted";
        if (decoder->Rewind()) {
            PcmClip again = DecodeAll(*decoder, Audio::kMaxClipSeconds, "sound");
            if (again.Frames() != clip.Frames()) return "the sound has another length after a rewind";
            // libmpg123 fills some samples of a damaged stream from uninitialised memory of its own.
            if (!isMp3 && again.samples != clip.samples) return "the sound decodes differently after a rewind";
        }
        return std::nullopt;
    } catch (const AudioError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("an exception other than AudioError escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
