/*
 * Turns JSON messages into encrypted Base64 text and back. Encode() dumps, encrypts and encodes;
 * Decode() undoes those steps in reverse and reports a failure in them as a WireError with a short
 * reason. Both use the key checked at construction.
 */
#include "server/WireCodec.h"

#include "engine/core/Text.h"
#include "engine/io/Crypto.h"

namespace pm::rewardd {
namespace {

constexpr size_t kKeySize = 16;

}  // namespace

WireCodec::WireCodec(std::string key) : _key(std::move(key)) {
    if (_key.size() != kKeySize) {
        throw std::invalid_argument("the key must be 16 bytes of text, got " + std::to_string(_key.size()));
    }
}

std::string WireCodec::Encode(const nlohmann::ordered_json& message) const {
    return Crypto::Base64Encode(Crypto::AesEncrypt(message.dump(), _key));
}

nlohmann::json WireCodec::Decode(std::string_view body) const {
    auto text = TrimSpace(body);
    if (text.empty()) throw WireError("empty body");
    std::string cipher;
    try {
        cipher = Crypto::Base64Decode(text);
    } catch (const CryptoError&) {
        throw WireError("body is not Base64");
    }
    std::string plain;
    try {
        plain = Crypto::AesDecrypt(cipher, _key);
    } catch (const CryptoError&) {
        throw WireError("body does not decrypt with the server key");
    }
    // The false argument makes parse() return a discarded value instead of throwing, so bad JSON
    // is reported as a WireError too.
    auto message = nlohmann::json::parse(plain, nullptr, false);
    if (message.is_discarded()) throw WireError("body is not JSON");
    if (!message.is_object()) throw WireError("body is not a JSON object");
    return message;
}

}  // namespace pm::rewardd
