#pragma once
// AES-128-ECB with PKCS#7 padding and Base64 without line breaks: the reward server's wire format.
#include <stdexcept>
#include <string>
#include <string_view>

namespace pm {

// A bad key, bad padding or bad Base64; never turned into an empty result.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Crypto {
public:
    // Byte strings in and out; the key is 16 bytes of text used as they are.
    static std::string AesEncrypt(std::string_view plain, std::string_view key);
    static std::string AesDecrypt(std::string_view cipher, std::string_view key);

    static std::string Base64Encode(std::string_view bytes);
    // Accepts only the standard alphabet, whole 4-character groups and '=' padding at the very end.
    static std::string Base64Decode(std::string_view text);
};

}  // namespace pm
