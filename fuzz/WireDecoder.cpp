/*
 * Runs one input either through every decoder as it stands or, after a leading '+', through the
 * encoders and back. Both paths share the key from Key, and WireDecoder reports any standard
 * exception they let out.
 */
#include "engine/io/Crypto.h"
#include "fuzz/FuzzTargets.h"
#include "game/rewardclient/RdmBase.h"
#include "game/shell/Settings.h"
#include "server/WireCodec.h"

#include <nlohmann/json.hpp>

namespace pm::fuzz {
namespace {

const std::string& Key() {
    // Built once and returned by reference, so the default settings are not constructed again for
    // each input.
    static const std::string key = Settings{}.rewardKey;
    return key;
}

// Whatever arrives on the wire: each decoder refuses it with its own error or decodes it.
std::optional<std::string> Decode(std::string_view text) {
    try {
        Crypto::Base64Decode(text);
    } catch (const CryptoError&) {
    }
    try {
        Crypto::AesDecrypt(text, Key());
    } catch (const CryptoError&) {
    }
    // Stands outside any try block: this decoder has to signal bad input without throwing, or
    // WireDecoder reports a failure.
    RdmBase::Decrypt(text, Key());
    try {
        nlohmann::json message = rewardd::WireCodec(Key()).Decode(text);
        if (!message.is_object()) return "the server's decoder let through a body that is not an object";
    } catch (const rewardd::WireError&) {
    }
    return std::nullopt;
}

// A plain text through the encoders and back.
std::optional<std::string> RoundTrip(std::string_view plain) {
    // No CryptoError is caught here, since refusing text that was just encoded is itself a
    // failure.
    if (Crypto::Base64Decode(Crypto::Base64Encode(plain)) != plain) return "Base64 did not round-trip";
    if (Crypto::AesDecrypt(Crypto::AesEncrypt(plain, Key()), Key()) != plain) return "AES did not round-trip";
    auto wire = RdmBase::Encrypt(plain, Key());
    if (!wire) return "the game could not encrypt a text";
    if (RdmBase::Decrypt(*wire, Key()) != plain) return "the game's wire format did not round-trip";
    nlohmann::json expected = nlohmann::json::parse(plain, nullptr, false);
    try {
        nlohmann::json decoded = rewardd::WireCodec(Key()).Decode(*wire);
        if (decoded != expected) return "the server decoded another message than the one sent";
    } catch (const rewardd::WireError&) {
        // The server may refuse anything but an object: {"a":1} must come back equal, while [1] or
        // plain words may end in a WireError.
        if (expected.is_object()) return "the server refused the wire form of a JSON object";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WireDecoder(std::string_view input) {
    try {
        // The marker is cut off first, so a lone '+' tests the empty text.
        if (!input.empty() && input.front() == '+') return RoundTrip(input.substr(1));
        return Decode(input);
    } catch (const std::exception& e) {
        return std::string("an exception escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
