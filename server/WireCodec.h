#pragma once
// The reward wire format: JSON text, AES-128-ECB/PKCS#7 under the shared key, sent as Base64 text.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace pm::rewardd {

// A body that cannot be read; the message is the short reason given back with HTTP 400.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WireCodec {
public:
    // The key is the 16-byte key text; anything else throws std::invalid_argument.
    explicit WireCodec(std::string key);

    std::string Encode(const nlohmann::ordered_json& message) const;
    // Surrounding white space is ignored (hand-made requests often end in a line break).
    // Throws WireError unless the body is Base64 of a cipher text that decrypts to a JSON object.
    nlohmann::json Decode(std::string_view body) const;

private:
    std::string _key;
};

}  // namespace pm::rewardd
