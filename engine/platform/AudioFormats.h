#pragma once
// The decoder of each sound format; OpenAudioDecoder picks one by the data's first bytes.
#include "engine/platform/AudioDecoder.h"

namespace pm {

std::unique_ptr<AudioDecoder> OpenVorbis(std::unique_ptr<ByteSource> source, const std::string& name);
std::unique_ptr<AudioDecoder> OpenMp3(std::unique_ptr<ByteSource> source, const std::string& name);
std::unique_ptr<AudioDecoder> OpenWav(std::unique_ptr<ByteSource> source, const std::string& name);

}  // namespace pm
