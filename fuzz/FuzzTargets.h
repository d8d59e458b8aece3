#pragma once
// The fuzz targets: each reads one input the way the system reads it from outside and checks what must
// hold whatever the input. libFuzzer drives them (fuzz/Main.cpp); the unit tests replay the seed corpora
// and every input that once failed (fuzz/regressions).
#include <optional>
#include <string>
#include <string_view>

namespace pm::fuzz {

// Each answers what went wrong (a broken property, an exception that escapes), or nothing.
using Target = std::optional<std::string> (*)(std::string_view input);

// Base64, AES and the game's and the server's wire decoders; an input whose first byte is '+' is a plain
// text that must come back unchanged through encoding and decoding.
std::optional<std::string> WireDecoder(std::string_view input);
// The reward server's configuration reply, as the reward client parses it.
std::optional<std::string> ConfigReply(std::string_view input);
// The reward server's cash-out reply, as the reward client reads it.
std::optional<std::string> CashOutReply(std::string_view input);
// The game's settings file.
std::optional<std::string> SettingsFile(std::string_view input);
// The reward server's reading of a decrypted configuration or cash-out request.
std::optional<std::string> ServerRequest(std::string_view input);
// A sound file, as the audio decoders read it.
std::optional<std::string> SoundFile(std::string_view input);

struct NamedTarget {
    const char* name;
    Target run;
};
inline constexpr NamedTarget kTargets[] = {
    {"wire_decoder", WireDecoder},   {"config_reply", ConfigReply},     {"cash_out_reply", CashOutReply},
    {"settings_file", SettingsFile}, {"server_request", ServerRequest}, {"sound_file", SoundFile},
};

}  // namespace pm::fuzz
